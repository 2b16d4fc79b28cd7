// Test support: temporary folders, files, and host records built the way a host does.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "albumize.h"

namespace album_test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "album-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file and folder below root, as paths relative to it (folders end with "/").
inline std::set<std::string> ListTree(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    entries.insert(entry.is_directory() ? name + "/" : name);
  }
  return entries;
}

// The output of a command, or empty when it cannot run.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// The document of the page at path as headless Chromium leaves it once its scripts ran,
// with a browser profile in the folder profile.
inline std::string DumpDom(const std::string& path, const std::string& profile) {
  return CommandOutput("chromium --headless --no-sandbox --disable-gpu --user-data-dir='" +
                       profile + "' --virtual-time-budget=10000 --dump-dom 'file://" + path +
                       "' 2>/dev/null");
}

// The value of attribute name in a dumped page, its character references read back, or
// "(none)".
inline std::string Attribute(const std::string& page, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t at = page.find(key);
  if (at == std::string::npos) return "(none)";
  const std::string value =
      page.substr(at + key.size(), page.find('"', at + key.size()) - at - key.size());
  std::string text;
  const std::pair<std::string, std::string> references[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\xC2\xA0"}};
  for (size_t i = 0; i < value.size();) {
    bool replaced = false;
    for (const auto& [reference, character] : references) {
      if (value.compare(i, reference.size(), reference) == 0) {
        text += character;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) text += value[i++];
  }
  return text;
}

// text with every %XX turned back into its byte, as a file URL names a file.
inline std::string PercentDecoded(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// Copies text into a fixed field, the way a host fills its records.
template <std::size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

// The templates the album tests use: every placeholder appears, some twice.
struct Templates {
  std::string album =
      "<html><title><&ALBUM_TITLE&></title><script><&INDEX_INIT&>;</script>\r\n"
      "<a href=\"<&HOME_URL&>\"><&HOME_PAGE&></a>\r\n"
      "<table><&THUMB_TABLE&></table><p><&PAGE_INFO&></p><&ALBUM_TITLE&></html>\r\n";
  std::string slide =
      "<title><&THUMB_TITLE&></title><script><&INDEX_INIT&>; <&DURATION_INIT&>;</script>"
      "<a href=\"<&HOME_ALBUM&>\">back</a>\n";
  std::string thumb =
      "<a href=\"<&LINK_SLIDE&>\"><img src=\"<&THUMB_NAME&>\" width=<&THUMB_WIDTH&> "
      "title=\"<&THUMB_SIZE&>\"></a><&THUMB_CAPTION&>";
  std::string albumList = "<&ALBUMS_DEFINITION&>\n";
  std::string slideList = "<&SLIDES_DEFINITION&>\nvar enableTrans = <&ENABLE_TRANS&>;\n";
};

// Settings for an album written into out/album, with the templates in dir.
inline AlbumSettings MakeSettings(const TempDir& dir, const Templates& templates = {}) {
  AlbumSettings settings{};
  const std::pair<char(*)[260], const std::string*> files[] = {
      {&settings.albumTemplatePath, &templates.album},
      {&settings.slideTemplatePath, &templates.slide},
      {&settings.thumbTemplatePath, &templates.thumb},
      {&settings.albumListTemplatePath, &templates.albumList},
      {&settings.slideListTemplatePath, &templates.slideList},
  };
  int n = 0;
  for (auto [field, text] : files) {
    std::string path = dir / ("template" + std::to_string(n++) + ".txt");
    WriteFile(path, *text);
    SetText(*field, path);
  }
  settings.rows = 2;
  settings.columns = 3;
  settings.pictureWidth = 640;
  settings.pictureHeight = 480;
  settings.thumbWidth = 100;
  settings.thumbHeight = 80;
  SetText(settings.outputFolder, dir / "album");
  SetText(settings.albumPagePrefix, "album");
  SetText(settings.slidePagePrefix, "slide");
  SetText(settings.albumTitle, "Summer");
  SetText(settings.homePage, "Home");
  SetText(settings.homeUrl, "http://example.org/");
  settings.enableTransitions = 1;
  return settings;
}

inline PhotoItem MakePhoto(const std::string& path, const std::string& caption,
                           const std::string& transition = "", int variant = 0, int duration = 0,
                           int autoTime = 0) {
  PhotoItem photo{};
  SetText(photo.path, path);
  SetText(photo.caption, caption);
  SetText(photo.transitionName, transition);
  photo.transitionVariant = static_cast<uint8_t>(variant);
  photo.transitionDuration = duration;
  photo.autoTime = autoTime;
  return photo;
}

// A host's photo list: the records, the pointer array and the queue over it.
struct HostPhotos {
  explicit HostPhotos(std::vector<PhotoItem> items) : records(std::move(items)) {
    for (PhotoItem& record : records) pointers.push_back(&record);
    map.resize(ALBUM_QUEUE_MAP_ENTRIES(pointers.size()) + 1);
    AlbumQueueFromArray(&queue, pointers.data(), static_cast<uint32_t>(pointers.size()),
                        map.data());
  }
  HostPhotos(const HostPhotos&) = delete;
  std::vector<PhotoItem> records;
  std::vector<PhotoItem*> pointers;
  std::vector<PhotoItem**> map;
  PhotoQueue queue{};
};

}  // namespace album_test
