// Construction, setup and release of the album generator, and the template files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "photo_page_converter.h"
#include "text_utils.h"

namespace album {

namespace {

// The thumbnail's shadow frame adds 5 pixels on each side.
constexpr std::int64_t kFrameMargin = 10;

// A box whose images the bitmap layer can make and save: JPEG holds sides up to 65500,
// and the layer makes images up to its pixel limit.
bool IsSavableBox(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kRaMaxJpegSide && height <= kRaMaxJpegSide &&
         width * height <= RA_MaxPixels();
}

// Pages are named prefix + number + ".htm" inside the output folder.
bool IsPagePrefix(const std::string& prefix) {
  return prefix.find_first_of("/\\") == std::string::npos;
}

}  // namespace

bool SettingsAreUsable(const AlbumSettings& settings) {
  const std::uint64_t perPage = std::uint64_t{settings.rows} * settings.columns;
  return perPage >= 1 && perPage <= std::numeric_limits<std::uint32_t>::max() &&
         IsSavableBox(settings.pictureWidth, settings.pictureHeight) && settings.thumbWidth >= 1 &&
         settings.thumbHeight >= 1 &&
         IsSavableBox(std::int64_t{settings.thumbWidth} + kFrameMargin,
                      std::int64_t{settings.thumbHeight} + kFrameMargin) &&
         !FixedText(settings.outputFolder).empty() &&
         IsPagePrefix(FixedText(settings.albumPagePrefix)) &&
         IsPagePrefix(FixedText(settings.slidePagePrefix));
}

CPhotoPageConverter::~CPhotoPageConverter() { ReleaseData(); }

int CPhotoPageConverter::Setup(const PhotoQueue* photos, const AlbumSettings* settings,
                               AlbumProgressProc progress) {
  if (settings == nullptr || photos == nullptr || photos->count == 0) return 0;
  if (!SettingsAreUsable(*settings)) {
    Fail(ALBUM_FAILED_SETTINGS);
    return 0;
  }
  // The host may change or free its records from inside the progress callback, so they
  // are copied whole before anything else happens.
  std::vector<PhotoItem> copies;
  copies.reserve(photos->count);
  for (std::uint32_t i = 0; i < photos->count; ++i)
    copies.push_back(*LocateQueueElement(*photos, i));
  photos_ = std::move(copies);
  settings_ = std::make_unique<AlbumSettings>(*settings);
  progress_ = progress;
  LoadTemplates();
  const std::string host = GetHostFolder();
  const std::string resource =
      host.empty() ? std::string{} : FindEntryIgnoringCase(host, "Resource");
  decorations_ = LoadDecorationBitmaps(resource);
  return 1;
}

int CPhotoPageConverter::LoadTemplates() {
  albumTemplate_ = ReadTextFile(FixedText(settings_->albumTemplatePath));
  slideTemplate_ = ReadTextFile(FixedText(settings_->slideTemplatePath));
  thumbTemplate_ = ReadTextFile(FixedText(settings_->thumbTemplatePath));
  albumListTemplate_ = ReadTextFile(FixedText(settings_->albumListTemplatePath));
  slideListTemplate_ = ReadTextFile(FixedText(settings_->slideListTemplatePath));
  return 1;
}

void CPhotoPageConverter::ReleaseData() {
  photos_.clear();
  settings_.reset();
  decorations_.Reset();
}

std::string ReadTextFile(const std::string& path) {
  if (path.empty()) return {};
  // Only regular files: opening a FIFO or a device would block or never end.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      // The text ends at its first zero byte: nothing after it needs reading.
      const char* end =
          static_cast<const char*>(std::memchr(buffer, 0, static_cast<std::size_t>(got)));
      text.append(buffer,
                  end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(got));
      if (text.size() > kMaxAlbumText) {
        ::close(fd);
        throw AlbumTextTooLarge();
      }
      if (end) break;
    }
  }
  ::close(fd);
  return text;
}

}  // namespace album
