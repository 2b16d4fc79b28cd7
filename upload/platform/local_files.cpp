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

// What a path that was to be a file turned out to be.
const char* KindName(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

void CloseDescriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (path.empty()) {
    errno = ENOENT;
    return Kind::kMissing;
  }
  if (stat(path.c_str(), &info) != 0) return Kind::kMissing;
  return KindOfMode(info.st_mode);
}

std::uint64_t FileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kUnknownSize;
  return static_cast<std::uint64_t>(info.st_size);
}

Folder::~Folder() { CloseDescriptor(fd_); }

bool Folder::Open(const std::string& path) {
  CloseDescriptor(fd_);
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

bool Folder::OpenIn(const Folder& parent, const std::string& name) {
  CloseDescriptor(fd_);
  fd_ = openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd_ >= 0;
}

bool Folder::List(std::vector<Entry>& entries) const {
  entries.clear();
  // The listing consumes its own descriptor; ours stays for the files and subfolders.
  const int copy = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (copy < 0) return false;
  DIR* folder = fdopendir(copy);
  if (folder == nullptr) {
    const int saved = errno;
    close(copy);
    errno = saved;
    return false;
  }
  rewinddir(folder);
  errno = 0;
  while (const dirent* item = readdir(folder)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished since it was read is no longer there; any other failure
      // (a folder that can be read but not searched) hides what the entry is, and
      // skipping every such entry would pass a tree that sent nothing as uploaded.
      if (errno == ENOENT) continue;
      const int saved = errno;
      closedir(folder);
      errno = saved;
      return false;
    }
    Kind kind = KindOfMode(info.st_mode);
    // A link to a file is sent as the file; a link to a folder is not followed, since
    // it may point above itself and make the walk endless.
    if (S_ISLNK(info.st_mode) && fstatat(fd_, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
      kind = Kind::kFile;
    entries.push_back({name, kind});
    errno = 0;
  }
  const int readError = errno;
  closedir(folder);
  if (readError != 0) {
    errno = readError;
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

std::uint64_t Folder::FileSize(const std::string& name) const {
  struct stat info {};
  if (fstatat(fd_, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) return kUnknownSize;
  return static_cast<std::uint64_t>(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

// Non-blocking so that opening a FIFO cannot hang; a regular file ignores the flag.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

bool ReadOnlyFile::Open(const std::string& path) {
  Close();
  return Take(open(path.c_str(), kReadFlags));
}

bool ReadOnlyFile::OpenIn(const Folder& folder, const std::string& name) {
  Close();
  return Take(openat(folder.Descriptor(), name.c_str(), kReadFlags));
}

bool ReadOnlyFile::Take(int fd) {
  fd_ = fd;
  refusedKind_ = nullptr;
  if (fd_ < 0) return false;
  struct stat info {};
  if (fstat(fd_, &info) != 0) {
    const int saved = errno;
    Close();
    errno = saved;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    // errno says nothing here (it may hold any earlier failure): the kind is the reason.
    Close();
    refusedKind_ = KindName(info.st_mode);
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  length_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

long ReadOnlyFile::ReadFully(void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd_, static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

void ReadOnlyFile::Close() {
  CloseDescriptor(fd_);
  length_ = 0;
}

}  // namespace ul::local
