// Loading of the thumbnail frame's decoration bitmaps.
#include "picture/decorations.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "text_utils.h"

namespace album {

namespace fs = std::filesystem;

std::string GetHostFolder() {
  std::error_code error;
  // The /proc/self/exe link names the running executable, so its parent is the host's folder; on a
  // system without /proc the read fails and the result is empty.
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return {};
  std::string folder = exe.parent_path().string();
  // An executable directly under the root gives "/" as parent, which already ends in '/', so no
  // "//" appears.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return {};
  std::error_code error;
  std::string exact = JoinPath(folder, name);
  // The exact name is tried first so the folder is listed only when it is missing.
  if (fs::exists(exact, error)) return exact;
  std::vector<std::string> matches;
  // Listing stops at the first error; entries already matched still count.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (EqualsIgnoringAsciiCase(entry, name)) matches.push_back(entry);
  }
  if (matches.empty()) return {};
  // Sorting makes the choice independent of listing order: "VERT.BMP" and "vert.bmp" both match
  // "Vert.bmp", and "VERT.BMP" sorts first.
  std::sort(matches.begin(), matches.end());
  return JoinPath(folder, matches.front());
}

DecorationBitmaps LoadDecorationBitmaps(const std::string& folder) {
  DecorationBitmaps bitmaps;
  if (folder.empty()) return bitmaps;
  // The load order is fixed so that a failing file shows up at the same place every time.
  const std::pair<const char*, RaImagePtr DecorationBitmaps::*> files[] = {
      {"leftbottom.bmp", &DecorationBitmaps::leftBottom},
      {"rightbottom.bmp", &DecorationBitmaps::rightBottom},
      {"righttop.bmp", &DecorationBitmaps::rightTop},
      {"rightbottomup.bmp", &DecorationBitmaps::rightBottomUp},
      {"Horizon.bmp", &DecorationBitmaps::horizon},
      {"Vert.bmp", &DecorationBitmaps::vert},
  };
  for (const auto& [name, field] : files) {
    std::string path = FindEntryIgnoringCase(folder, name);
    // The member pointer stores into this name's own field; a name not found leaves that field at
    // its null default.
    if (!path.empty()) bitmaps.*field = RaImagePtr(RA_GetFileDib(path.c_str(), true));
  }
  return bitmaps;
}

}  // namespace album
