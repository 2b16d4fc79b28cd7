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
#include "text_utils.h"

namespace album {

namespace fs = std::filesystem;

namespace {

bool MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info {};
  return errno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t put = ::write(fd, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  return true;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

std::string MakePageName(std::int32_t number, const std::string& prefix) {
  return prefix + IntToString(number) + ".htm";
}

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

int CPhotoPageConverter::WriteOutputFile(const std::string& text, const std::string& name) {
  const std::string path = GetOutputPath(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail(ALBUM_FAILED_WRITE);
    return 0;
  }
  bool written = WriteAll(fd, text);
  // close reports write errors that the file system only finds late.
  written = ::close(fd) == 0 && written;
  if (written) return 1;
  // An empty or cut page would pass for a finished one; a disk that took no page takes
  // nothing after it either.
  ::unlink(path.c_str());
  Fail(ALBUM_FAILED_WRITE);
  stopped_ = true;
  return 0;
}

int CPhotoPageConverter::CreateOutputFolders() const {
  const std::string output = FixedText(settings_->outputFolder);
  bool all = MakeFolder(output);
  for (const char* sub : {"Picture", "Thumb", "Res"})
    all = MakeFolder(JoinPath(output, sub)) && all;
  return all ? 1 : 0;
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
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) || error) {
      std::error_code ignored;
      fs::remove(to, ignored);  // no half copy is left behind
      Fail(ALBUM_FAILED_WRITE);
    }
  }
  return 1;
}

}  // namespace album
