#include "local_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ul::local {

namespace {

Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::kFile;
  if (S_ISDIR(mode)) return Kind::kDirectory;
  return Kind::kOther;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return Kind::kMissing;
  return KindOfMode(info.st_mode);
}

bool ListDirectory(const std::string& directory, std::vector<Entry>& entries) {
  entries.clear();
  DIR* folder = opendir(directory.empty() ? "" : directory.c_str());
  if (folder == nullptr) return false;
  while (const dirent* item = readdir(folder)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = Join(directory, name);
    struct stat info {};
    Kind kind = Kind::kOther;
    if (lstat(path.c_str(), &info) == 0) {
      kind = KindOfMode(info.st_mode);
      // A link to a file is sent as the file; a link to a folder is not followed, since
      // it may point above itself and make the walk endless.
      if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        kind = Kind::kFile;
    }
    entries.push_back({name, kind});
  }
  closedir(folder);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kUnknownSize;
  return static_cast<std::uint64_t>(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

bool ReadOnlyFile::Open(const std::string& path) {
  Close();
  // Non-blocking so that opening a FIFO cannot hang; a regular file ignores the flag.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return false;
  struct stat info {};
  if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  length_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

long ReadOnlyFile::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

void ReadOnlyFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  length_ = 0;
}

}  // namespace ul::local
