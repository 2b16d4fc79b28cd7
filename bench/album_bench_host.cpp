// The album side of bench/album_vs_thumbnailer.sh: draws large camera-like JPEG or PNG
// photos, and builds an album of them through libAlbumize.so as a host would (dlopen),
// printing the seconds the export took. The script measures time and peak memory around
// it.
//
//   album_bench_host photos FOLDER COUNT WIDTH HEIGHT [jpg|png]
//   album_bench_host album PHOTO_FOLDER OUT_FOLDER PICTURE_WxH THUMB_WxH
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "albumize.h"

namespace {

namespace fs = std::filesystem;

// Smooth shapes with fine texture and a little sensor noise: compresses and decodes
// like a photo, unlike flat colour or pure noise.
void DrawRow(std::vector<unsigned char>& row, int y, int width, int height, unsigned seed,
             unsigned& noise) {
  // Each pixel advances the caller's noise state once, and that state carries on from row to row,
  // so the grain never repeats per row. It uses a 32-bit linear congruential step that wraps
  // modulo 2^32.
  for (int x = 0; x < width; ++x) {
    noise = noise * 1664525u + 1013904223u;
    const double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
    // The seed shifts the phase of the large shape, so photos with different seeds differ. The
    // shape swings by ±60 levels.
    const double shape = std::sin(u * 7 + seed) * std::cos(v * 5) * 60;
    const double texture = std::sin(x * 0.21 + y * 0.13) * 12;
    // The top four bits of the state give 0..15, so the grain runs from −8 to 7 and is added
    // equally to all three channels.
    const int grain = static_cast<int>(noise >> 28) - 8;
    // These sums can leave 0..255. For example, at u=1 with shape=60 the red is 250, and grain up
    // to +7 would pass 255, so the clamp below keeps each byte in range.
    const int base[3] = {static_cast<int>(90 + 100 * u + shape),
                         static_cast<int>(120 + shape * 0.5 + texture),
                         static_cast<int>(160 - 90 * v - shape * 0.7)};
    for (int c = 0; c < 3; ++c)
      row[static_cast<size_t>(x) * 3 + c] =
          static_cast<unsigned char>(std::clamp(base[c] + grain, 0, 255));
  }
}

// An 8-bit RGB PNG as image editors and screenshot tools save them: adaptive filters,
// zlib's default level.
bool WritePngPhoto(const std::string& path, int width, int height, unsigned seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Sets an 8-bit, three-channel image with no interlacing, written row by row with the shared
  // drawing code.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  // Uses the same start state as the JPEG writer, so a given seed draws the same pixels in either
  // format.
  unsigned noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    DrawRow(row, y, width, height, seed, noise);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The result of fclose also reports whether the buffered bytes could be written out.
  return std::fclose(file) == 0;
}

// Camera-like 4:2:0 at quality 92.
bool WritePhoto(const std::string& path, int width, int height, unsigned seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = static_cast<JDIMENSION>(width);
  codec.image_height = static_cast<JDIMENSION>(height);
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so that field and input_components must be set before
  // this call.
  jpeg_set_defaults(&codec);
  // TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&codec, 92, TRUE);
  jpeg_start_compress(&codec, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  unsigned noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    DrawRow(row, y, width, height, seed, noise);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0;
}

// A 24-bit BMP of one colour, for the decoration bitmaps beside this program.
void WriteBmp(const std::string& path, int width, int height, unsigned char grey) {
  // Rounds each BMP row up to a multiple of 4 bytes: a width of 7 gives 21 bytes, stored as 24.
  const int stride = (width * 3 + 3) & ~3;
  // 54 bytes cover the 14-byte file header and the 40-byte info header.
  const unsigned size = 54u + static_cast<unsigned>(stride * height);
  std::vector<unsigned char> bytes(size, grey);
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  // The buffer starts filled with grey and only the header is cleared. The pixels and the row
  // padding stay grey, with B, G and R equal.
  std::memset(bytes.data(), 0, 54);
  bytes[0] = 'B', bytes[1] = 'M';
  // Offset 2 holds the file size, 10 the pixel offset, 14 the info header size and 18 the width.
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, static_cast<unsigned>(width));
  // Offset 26 packs one plane and 24 bits per pixel into a single 32-bit write. Offset 34 holds
  // the pixel byte count, and the positive height means the rows are stored bottom-up.
  put32(22, static_cast<unsigned>(height)), put32(26, 1 | (24 << 16)), put32(34, size - 54);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
}

void ProvideDecorations() {
  // The folder is found beside the running executable through the Linux /proc link, whatever the
  // current directory is. The bitmaps are rewritten on every album run.
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "Resource";
  fs::create_directories(folder);
  WriteBmp(folder / "Horizon.bmp", 16, 5, 0x80);
  WriteBmp(folder / "Vert.bmp", 5, 16, 0x80);
  WriteBmp(folder / "leftbottom.bmp", 5, 5, 0xC0);
  WriteBmp(folder / "rightbottom.bmp", 7, 5, 0x60);
  WriteBmp(folder / "rightbottomup.bmp", 5, 3, 0x60);
  WriteBmp(folder / "righttop.bmp", 5, 4, 0xC0);
}

template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  // Clears the whole field first, then copies at most N−1 bytes, so the text always ends with a
  // NUL. Longer text is cut off.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// "1600x1200" gives 1600 and 1200. Zero or negative sides are rejected, and text after the height
// is ignored.
bool ParseSize(const char* text, int& width, int& height) {
  return std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0;
}

int MakeAlbum(const std::string& photoFolder, const std::string& out, int pw, int ph, int tw,
              int th) {
  ProvideDecorations();
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's
  // message rather than during the timed export.
  void* library = dlopen(ALBUMIZE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  auto convert = reinterpret_cast<int (*)(PhotoQueue*, const AlbumSettings*, AlbumProgressProc)>(
      dlsym(library, "ConvertPhoto2HtmlPage"));
  fs::create_directories(out);
  const std::string templates = out + "/.templates";
  fs::create_directories(templates);
  AlbumSettings settings{};
  // Each pair links a settings path field to the template text written for it.
  const std::pair<char(*)[ALBUM_TEXT_SIZE], const char*> files[] = {
      {&settings.albumTemplatePath,
       "<html><title><&ALBUM_TITLE&></title><table><&THUMB_TABLE&></table><&PAGE_INFO&></html>\n"},
      {&settings.slideTemplatePath,
       "<html><title><&THUMB_TITLE&></title><script><&INDEX_INIT&>;</script></html>\n"},
      {&settings.thumbTemplatePath, "<a href=\"<&LINK_SLIDE&>\"><img src=\"<&THUMB_NAME&>\"></a>"},
      {&settings.albumListTemplatePath, "<&ALBUMS_DEFINITION&>\n"},
      {&settings.slideListTemplatePath, "<&SLIDES_DEFINITION&>\n"},
  };
  int n = 0;
  for (auto [field, text] : files) {
    // The templates are written as t0 to t4 in the hidden folder, and each field receives its
    // file's path.
    const std::string path = templates + "/t" + std::to_string(n++);
    std::ofstream(path) << text;
    SetText(*field, path);
  }
  settings.rows = 4;
  settings.columns = 5;
  settings.pictureWidth = pw;
  settings.pictureHeight = ph;
  settings.thumbWidth = static_cast<uint32_t>(tw);
  settings.thumbHeight = static_cast<uint32_t>(th);
  SetText(settings.outputFolder, out + "/album");
  SetText(settings.albumPagePrefix, "album");
  SetText(settings.slidePagePrefix, "slide");

  std::vector<std::string> paths;
  // Only lowercase .jpg and .png extensions are taken, so a name ending in .JPG is skipped.
  for (const auto& entry : fs::directory_iterator(photoFolder))
    if (entry.path().extension() == ".jpg" || entry.path().extension() == ".png")
      paths.push_back(entry.path());
  // Sorting fixes the photo order, since directory_iterator gives no order.
  std::sort(paths.begin(), paths.end());
  // The records are sized before the pointers are taken, so no reallocation can move them while
  // the queue refers to them.
  std::vector<PhotoItem> records(paths.size());
  std::vector<PhotoItem*> pointers;
  for (size_t i = 0; i < paths.size(); ++i) {
    SetText(records[i].path, paths[i]);
    records[i].brightness = records[i].contrast = records[i].colorTone = 1000;  // no effects
    records[i].backColor = 0x202020;
    pointers.push_back(&records[i]);
  }
  std::vector<PhotoItem**> map(ALBUM_QUEUE_MAP_ENTRIES(pointers.size()) + 1);
  PhotoQueue queue{};
  AlbumQueueFromArray(&queue, pointers.data(), static_cast<uint32_t>(pointers.size()), map.data());

  // The time covers only the conversion call, not the decorations, the templates or the listing of
  // photos.
  const auto start = std::chrono::steady_clock::now();
  convert(&queue, &settings, nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Prints the seconds alone with three decimals, for the calling script to read.
  std::printf("%.3f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // In photos mode, any seventh argument other than "png" gives JPEG. A non-numeric COUNT reads as
  // 0, so nothing is drawn and the exit is 0.
  if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "photos") == 0) {
    const bool png = argc == 7 && std::strcmp(argv[6], "png") == 0;
    fs::create_directories(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      char name[32];
      // Names run photo000, photo001 and on. %03d widens past 999, and 32 bytes hold the name.
      std::snprintf(name, sizeof name, "/photo%03d.%s", i, png ? "png" : "jpg");
      // Both writers share one signature, so one pointer picks the format for the whole loop.
      const auto write = png ? WritePngPhoto : WritePhoto;
      // The index is the seed, so each photo differs. The first failed write ends the run with
      // exit 1.
      if (!write(argv[2] + std::string(name), std::atoi(argv[4]), std::atoi(argv[5]),
                 static_cast<unsigned>(i)))
        return 1;
    }
    return 0;
  }
  int pw = 0, ph = 0, tw = 0, th = 0;
  // Album mode needs exactly six arguments and two valid sizes, or the usage text is printed.
  if (argc == 6 && std::strcmp(argv[1], "album") == 0 && ParseSize(argv[4], pw, ph) &&
      ParseSize(argv[5], tw, th))
    return MakeAlbum(argv[2], argv[3], pw, ph, tw, th);
  std::fprintf(stderr,
               "usage: %s photos FOLDER COUNT WIDTH HEIGHT [jpg|png]\n"
               "       %s album PHOTO_FOLDER OUT_FOLDER PICTURE_WxH THUMB_WxH\n",
               argv[0], argv[0]);
  // Exit code 2 tells wrong usage apart from a failed run, which returns 1.
  return 2;
}
