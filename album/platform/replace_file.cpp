// Temporary file and rename: see replace_file.h.
#include "replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace rastera {
namespace {

// The folder part of path, with its slash; empty for a bare name (the current folder).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// A short name of its own, whatever the length of the final name (which may already
// take the 255 bytes a name can have). The leading dot keeps it out of plain listings
// for the moment it exists.
std::string TemporaryName(std::uint64_t salt) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = ".album-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(salt >> shift) & 0xF];
  return name + ".tmp";
}

// Different for every attempt of every thread and process; O_EXCL settles the rest.
std::uint64_t NextSalt() {
  static std::atomic<std::uint64_t> counter{0};
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t x = now ^ (std::uint64_t{static_cast<std::uint32_t>(::getpid())} << 40) ^
                    (counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u);
  // A final mix (splitmix64) so that close inputs give unlike names.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

constexpr int kAttempts = 64;

}  // namespace

FileWrite WriteFileReplacing(const std::string& path,
                             const std::function<bool(std::FILE*)>& write) {
  const std::string folder = FolderOf(path);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    temporary = folder + TemporaryName(NextSalt());
    // O_EXCL: a new file of our own, never something that stands at the name already.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST && errno != EINTR) return FileWrite::kNotCreated;
  }
  if (fd < 0) return FileWrite::kNotCreated;
  std::FILE* stream = ::fdopen(fd, "wb");
  if (!stream) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return FileWrite::kNotCreated;
  }
  bool written = false;
  try {
    written = write(stream);
  } catch (...) {
    std::fclose(stream);
    ::unlink(temporary.c_str());
    throw;
  }
  written = std::fflush(stream) == 0 && written;
  written = std::ferror(stream) == 0 && written;
  // close reports write errors that the file system only finds late.
  written = std::fclose(stream) == 0 && written;
  if (!written) {
    ::unlink(temporary.c_str());
    return FileWrite::kNotWritten;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return FileWrite::kNotCreated;
  }
  return FileWrite::kWritten;
}

}  // namespace rastera
