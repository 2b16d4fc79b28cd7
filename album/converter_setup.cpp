// Construction, setup and release of the album generator, and the template files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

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

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when text begins with what a browser reads as a URL scheme.
bool StartsWithUrlScheme(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text.front())) return false;
  const std::size_t end =
      text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
  return end != std::string_view::npos && text[end] == ':';
}

// Pages are named prefix + number + ".htm" inside the output folder, and the prefix goes
// into the pages' links and the scripts' quoted strings with only '&' and the bytes from
// 0x80 up written as %XX (see PageLink), as picture names are. So it holds no '/' (a page
// outside the folder), no byte that ends or escapes a URL's path ('#', '?', '%'), a quoted
// string or attribute ('"', '\'', '\\'), no control byte, and only well-formed UTF-8, which
// a browser turns back into the same file name. It does not start with a blank, which a
// browser strips from a link, nor with what a browser reads as a URL scheme (a letter, then
// letters, digits, '+', '-' or '.', then ':', as in "C:" or "http:"), which makes the link
// absolute. With any of these every pager and back link would lead nowhere.
bool IsPagePrefix(const std::string& prefix) {
  if (prefix.find_first_of("/\\#?%\"'\x7F") != std::string::npos) return false;
  for (char c : prefix)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (!prefix.empty() && prefix.front() == ' ') return false;
  return !StartsWithUrlScheme(prefix) && IsUtf8(prefix);
}

// The longest page name a prefix makes, with numbers up to last, fits in a file name:
// otherwise the album would stop at the first page that cannot be made, with pictures
// and slides of the photos before it written.
bool PageNamesFit(std::string_view prefix, std::uint32_t last) {
  return prefix.size() + std::to_string(last).size() + 4 <= kMaxFileNameBytes;
}

// Page names are prefix + a decimal number without leading zeros + ".htm", so two
// prefixes give a name in common exactly when they are equal (page 0 and slide 0), or
// when the longer is the shorter followed by digits that do not start with 0 (album
// prefix "s1" and slide prefix "s": album page 0 and slide page 10 are both "s10.htm").
// One of the two pages would silently replace the other. Names are compared as bytes, as
// a Linux file system does.
bool PrefixesShareAPageName(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.substr(0, b.size()) != b) return false;
  const std::string_view digits = a.substr(b.size());
  if (digits.empty()) return true;
  return digits.front() != '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool SettingsAreUsable(const AlbumSettings& settings, std::uint32_t photoCount) {
  const std::uint64_t perPage = std::uint64_t{settings.rows} * settings.columns;
  if (perPage == 0 || perPage > std::numeric_limits<std::uint32_t>::max()) return false;
  const std::uint32_t last = photoCount == 0 ? 0 : photoCount - 1;
  const auto lastPage = static_cast<std::uint32_t>(last / perPage);
  return IsSavableBox(settings.pictureWidth, settings.pictureHeight) && settings.thumbWidth >= 1 &&
         settings.thumbHeight >= 1 &&
         IsSavableBox(std::int64_t{settings.thumbWidth} + kFrameMargin,
                      std::int64_t{settings.thumbHeight} + kFrameMargin) &&
         !FixedText(settings.outputFolder).empty() &&
         IsPagePrefix(FixedText(settings.albumPagePrefix)) &&
         IsPagePrefix(FixedText(settings.slidePagePrefix)) &&
         !PrefixesShareAPageName(FixedText(settings.albumPagePrefix),
                                 FixedText(settings.slidePagePrefix)) &&
         PageNamesFit(FixedText(settings.albumPagePrefix), lastPage) &&
         PageNamesFit(FixedText(settings.slidePagePrefix), last);
}

CPhotoPageConverter::~CPhotoPageConverter() { ReleaseData(); }

int CPhotoPageConverter::Setup(const PhotoQueue* photos, const AlbumSettings* settings,
                               AlbumProgressProc progress) {
  if (settings == nullptr || photos == nullptr || photos->count == 0) return 0;
  if (!SettingsAreUsable(*settings, photos->count)) {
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
  // Pages made from a template that could not be read would be empty files that pass
  // for a finished album: stop before anything is written.
  if (LoadTemplates() == 0) {
    Fail(ALBUM_FAILED_TEMPLATE);
    ReleaseData();
    return 0;
  }
  const std::string host = GetHostFolder();
  const std::string resource =
      host.empty() ? std::string{} : FindEntryIgnoringCase(host, "Resource");
  decorations_ = LoadDecorationBitmaps(resource);
  return 1;
}

int CPhotoPageConverter::LoadTemplates() {
  const std::pair<const char(*)[ALBUM_TEXT_SIZE], std::string*> templates[] = {
      {&settings_->albumTemplatePath, &albumTemplate_},
      {&settings_->slideTemplatePath, &slideTemplate_},
      {&settings_->thumbTemplatePath, &thumbTemplate_},
      {&settings_->albumListTemplatePath, &albumListTemplate_},
      {&settings_->slideListTemplatePath, &slideListTemplate_},
  };
  int all = 1;
  for (const auto& [path, text] : templates) {
    std::optional<std::string> content = ReadTextFile(FixedText(*path));
    if (!content) all = 0;
    *text = content ? std::move(*content) : std::string{};
  }
  return all;
}

void CPhotoPageConverter::ReleaseData() {
  photos_.clear();
  settings_.reset();
  decorations_.Reset();
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Only regular files: opening a FIFO or a device would block or never end.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat info {};
  bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (read) {
    char buffer[65536];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) read = false;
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
  if (!read) return std::nullopt;
  return text;
}

}  // namespace album
