// Construction, setup and release of the album generator, and the template files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "photo_page_converter.h"
#include "text_utils.h"

namespace album {

namespace {

bool IsBoxSide(std::int64_t side) { return side >= 1 && side <= 65535; }

}  // namespace

bool SettingsAreUsable(const AlbumSettings& settings) {
  const std::uint64_t perPage = std::uint64_t{settings.rows} * settings.columns;
  return perPage >= 1 && perPage <= std::numeric_limits<std::uint32_t>::max() &&
         IsBoxSide(settings.pictureWidth) && IsBoxSide(settings.pictureHeight) &&
         IsBoxSide(settings.thumbWidth) && IsBoxSide(settings.thumbHeight) &&
         !FixedText(settings.outputFolder).empty();
}

CPhotoPageConverter::~CPhotoPageConverter() { ReleaseData(); }

int CPhotoPageConverter::Setup(const PhotoQueue* photos, const AlbumSettings* settings,
                               AlbumProgressProc progress) {
  if (settings == nullptr || photos == nullptr || photos->count == 0) return 0;
  if (!SettingsAreUsable(*settings)) return 0;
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
  const std::string resource = host.empty() ? std::string{} : FindEntryIgnoringCase(host, "Resource");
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
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace album
