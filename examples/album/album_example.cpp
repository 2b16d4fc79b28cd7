// Example host for libAlbumize: loads the library with dlopen and builds a web album
// from the sample data (drawn by scripts/make_album_sample.py at build time).
//
//   album_example OUTPUT_FOLDER [SAMPLE_FOLDER]
//
// SAMPLE_FOLDER defaults to "sample" beside this program; the library finds the
// decoration bitmaps of the thumbnail shadow in "Resource" beside it. The library is
// the one built with this example unless ALBUMIZE_LIBRARY names another. Open
// OUTPUT_FOLDER/album0.htm in a browser.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "albumize.h"

namespace {

using ConvertFn = int (*)(PhotoQueue*, const AlbumSettings*, AlbumProgressProc);

// SetText copies through snprintf bounded by the array size, so over-long text is cut at N-1
// characters and still ends in a NUL. The "%s" format keeps any % in a path from being read as a
// directive.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// Photo starts from a value-initialized PhotoItem, so every field not set here is zero. Each photo
// then gets a duration of 2, a grey back colour and zero brightness, contrast and tone. The cast
// to uint8_t wraps any variant above 255.
PhotoItem Photo(const std::string& path, const std::string& caption, const char* transition,
                int variant) {
  PhotoItem photo{};
  SetText(photo.path, path);
  SetText(photo.caption, caption);
  SetText(photo.transitionName, transition);
  photo.transitionVariant = static_cast<uint8_t>(variant);
  photo.transitionDuration = 2;
  photo.backColor = 0x303030;
  photo.brightness = photo.contrast = photo.colorTone = 0;
  return photo;
}

// SamplePhotos builds six items, with every path under the sample folder. sunset.png is used twice
// with different settings, and only the tower and tiles items carry a background image.
std::vector<PhotoItem> SamplePhotos(const std::string& sample) {
  std::vector<PhotoItem> photos;
  photos.push_back(Photo(sample + "/photos/sunset.png", "Sunset", "Fade", 0));
  PhotoItem tower = Photo(sample + "/photos/tower.png", "Tower on paper", "Wipe", 3);
  SetText(tower.backImagePath, sample + "/background.png");
  photos.push_back(tower);
  PhotoItem tiles = Photo(sample + "/photos/tiles.bmp", "Tiles through a mask", "Iris", 19);
  SetText(tiles.backImagePath, sample + "/background.png");
  SetText(tiles.maskPath, sample + "/mask.png");
  photos.push_back(tiles);
  PhotoItem rings = Photo(sample + "/photos/rings.png", "Rings, warmer and mirrored", "Box", 9);
  rings.colorTone = 40;
  rings.flipFlags = 0x01;
  photos.push_back(rings);
  PhotoItem turned =
      Photo(sample + "/photos/sunset.png", "Sunset, turned and brighter", "Clock", 0);
  turned.rotateAngle = 90;
  turned.brightness = 15;
  turned.contrast = 10;
  photos.push_back(turned);
  // This item is marked blank, so its own back colour is set just below.
  PhotoItem blank = Photo(sample + "/blank", "The end", "Fade", 0);
  blank.blank = 1;
  blank.backColor = 0x604020;  // 0x00BBGGRR: a dark blue
  photos.push_back(blank);
  return photos;
}

// PrintProgress uses \r to redraw one line in place. It flushes because no newline ever pushes the
// text out. It always returns 0 and ignores its int argument.
int PrintProgress(float percent, int) {
  std::printf("\r%5.1f %%", percent);
  std::fflush(stdout);
  return 0;
}

}  // namespace

// The exit code is 2 for bad usage and 1 for missing sample data, a missing library or export, or
// a missing album0.htm. Otherwise it is 0.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [SAMPLE_FOLDER]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  // The executable is resolved through /proc/self/exe, so the default sample folder is found
  // beside the program whatever the working directory is.
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string sample = argc == 3 ? argv[2] : (here / "sample").string();
  // Making the path absolute gives parent_path a real folder even for a bare name such as "out".
  const std::string output = fs::absolute(argv[1]).string();
  if (!fs::is_directory(sample + "/photos")) {
    std::fprintf(stderr, "no sample data in %s\n", sample.c_str());
    return 1;
  }

  const char* library = std::getenv("ALBUMIZE_LIBRARY");
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here with dlerror
  // rather than during the call. The build's ALBUMIZE_LIBRARY path is used only when the
  // environment variable is unset.
  void* handle = dlopen(library ? library : ALBUMIZE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "cannot load the library: %s\n", dlerror());
    return 1;
  }
  // ConvertFn must match the exported function's signature, because the cast is not checked.
  auto convert = reinterpret_cast<ConvertFn>(dlsym(handle, "ConvertPhoto2HtmlPage"));
  if (!convert) {
    std::fprintf(stderr, "no ConvertPhoto2HtmlPage in the library\n");
    return 1;
  }

  // No photo is added after the pointers are taken, so each &photo stays valid until convert
  // returns.
  std::vector<PhotoItem> photos = SamplePhotos(sample);
  std::vector<PhotoItem*> pointers;
  for (PhotoItem& photo : photos) pointers.push_back(&photo);
  // The map is sized by the header's macro from the photo count. It is filled by
  // AlbumQueueFromArray, and it lives in main across the convert call.
  std::vector<PhotoItem**> map(ALBUM_QUEUE_MAP_ENTRIES(pointers.size()));
  PhotoQueue queue;
  AlbumQueueFromArray(&queue, pointers.data(), static_cast<uint32_t>(pointers.size()), map.data());

  // Settings start value-initialized, so every field not set below is zero or an empty string.
  AlbumSettings settings{};
  SetText(settings.albumTemplatePath, sample + "/templates/album.htm");
  SetText(settings.slideTemplatePath, sample + "/templates/slide.htm");
  SetText(settings.thumbTemplatePath, sample + "/templates/thumb.htm");
  SetText(settings.albumListTemplatePath, sample + "/templates/albumlist.js");
  SetText(settings.slideListTemplatePath, sample + "/templates/slidelist.js");
  SetText(settings.resourceFolder, sample + "/res");
  settings.rows = 2;
  settings.columns = 2;
  settings.pictureWidth = 640;
  settings.pictureHeight = 480;
  settings.thumbWidth = 160;
  settings.thumbHeight = 120;
  SetText(settings.outputFolder, output);
  SetText(settings.albumPagePrefix, "album");
  SetText(settings.slidePagePrefix, "slide");
  SetText(settings.albumTitle, "Sample album");
  SetText(settings.homePage, "Home");
  SetText(settings.homeUrl, "album0.htm");
  settings.enableTransitions = 1;

  // The library makes only the last folder level, as the host's platform did.
  fs::create_directories(fs::path(output).parent_path());
  // The result of convert is not checked; success is judged afterwards by whether album0.htm
  // exists.
  convert(&queue, &settings, PrintProgress);
  // The library is closed only after convert has returned, and nothing from it is used afterwards.
  dlclose(handle);
  std::printf("\nalbum written: %s/album0.htm\n", output.c_str());
  return fs::exists(output + "/album0.htm") ? 0 : 1;
}
