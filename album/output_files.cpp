// Names, folders and files below the album's output folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "photo_page_converter.h"
#include "replace_file.h"
#include "text_utils.h"

namespace album {

namespace fs = std::filesystem;

namespace {

// The folders the album writes below its output folder.
constexpr const char* kSubFolders[] = {"Picture", "Thumb", "Res"};

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info {};
  return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies the regular file at from into to; kNotCreated as well when from is no regular
// file.
rastera::FileWrite CopyRegularFile(const std::string& from, const std::string& to) {
  // Non-blocking open and a regular-file check: a FIFO or a device put in the resource
  // folder must not block the album or be read without end.
  const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return rastera::FileWrite::kNotCreated;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return rastera::FileWrite::kNotCreated;
  }
  const rastera::FileWrite result = rastera::WriteFileReplacing(to, [&](std::FILE* out) {
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) break;
      if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), out) !=
          static_cast<std::size_t>(got))
        return false;
    }
    return true;
  });
  ::close(fd);
  return result;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

std::string MakePageName(std::int32_t number, const std::string& prefix) {
  return prefix + IntToString(number) + ".htm";
}

std::string PageLink(const std::string& pageName) { return UrlEncodeName(pageName); }

std::string CPhotoPageConverter::GetOutputPath(const std::string& name) const {
  return JoinPath(FixedText(settings_->outputFolder), name);
}

std::string CPhotoPageConverter::MakeImageName(const std::string& photoPath) {
  ++imageCounter_;
  std::string suffix = "_";
  suffix += IntToString(imageCounter_);
  suffix += ".jpg";
  // The name goes into quoted script strings and markup as well as onto disk, and a long
  // title must leave room for the number: a name past the limit could not be created.
  return CutAtCharacter(SafeFileName(SplitPhotoPath(photoPath).title),
                        kMaxFileNameBytes - suffix.size()) +
         suffix;
}

std::string CPhotoPageConverter::GetPhotoTitle(const std::string& photoPath) {
  PhotoPathParts parts = SplitPhotoPath(photoPath);
  return parts.title + parts.extension;
}

void RemoveStaleFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))
    ::unlink(path.c_str());
}

int CPhotoPageConverter::WriteOutputFile(const std::string& text, const std::string& name) {
  const std::string path = GetOutputPath(name);
  const rastera::FileWrite result = rastera::WriteFileReplacing(path, [&](std::FILE* file) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  });
  if (result == rastera::FileWrite::kWritten) return 1;
  // A page of an earlier album at this name would pass for one of this album.
  RemoveStaleFile(path);
  Fail(ALBUM_FAILED_WRITE);
  // A disk that took no page takes nothing after it either; a name that could not be
  // made (too long, a folder in the way) spoils only its own file.
  if (result == rastera::FileWrite::kNotWritten) stopped_ = true;
  return 0;
}

int CPhotoPageConverter::CreateOutputFolders() const {
  const std::string output = FixedText(settings_->outputFolder);
  bool all = MakeFolder(output);
  for (const char* sub : kSubFolders) all = MakeFolder(JoinPath(output, sub)) && all;
  return all ? 1 : 0;
}

void CPhotoPageConverter::RemoveEarlierTemporaries() const {
  const std::string output = FixedText(settings_->outputFolder);
  rastera::RemoveLeftTemporaries(output);
  for (const char* sub : kSubFolders) rastera::RemoveLeftTemporaries(JoinPath(output, sub));
}

int CPhotoPageConverter::CopyResourceFiles() {
  const std::string source = FixedText(settings_->resourceFolder);
  // An empty folder text would otherwise name the root folder.
  if (source.empty()) return 1;
  const fs::path destination = GetOutputPath("Res");
  // A resource folder that is the "Res" folder itself would copy every file onto itself.
  if (SameFile(source, destination)) return 1;

  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  // Listings come sorted so that the outcome does not depend on the file system.
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const fs::path from = JoinPath(source, name);
    const fs::path to = JoinPath(destination.string(), name);
    // Only regular files: subfolders are not copied, and reading a FIFO or device
    // could block or never end.
    if (!fs::is_regular_file(from, error) || SameFile(from, to)) continue;
    if (CopyRegularFile(from, to) != rastera::FileWrite::kWritten) {
      RemoveStaleFile(to);  // an earlier copy would pass for this one
      Fail(ALBUM_FAILED_WRITE);
    }
  }
  return 1;
}

}  // namespace album
