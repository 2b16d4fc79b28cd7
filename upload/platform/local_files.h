// Local files as the uploader needs them: directory listings sorted by name (so that
// the upload order does not depend on the file system), file kinds that never follow a
// link to a folder, sizes in 64 bits, and a read-only file that refuses anything but a
// regular file (a FIFO or device would block or never end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ul::local {

enum class Kind { kMissing, kFile, kDirectory, kOther };

struct Entry {
  std::string name;
  Kind kind = Kind::kOther;  // a link counts as what it points to, but never as a folder
};

inline constexpr std::uint64_t kUnknownSize = UINT64_MAX;

// Follows links: the kind of what the path names.
Kind KindOf(const std::string& path);
// Entries other than "." and "..", sorted by name; false when the folder cannot be read.
bool ListDirectory(const std::string& directory, std::vector<Entry>& entries);
// The size of a regular file, or kUnknownSize.
std::uint64_t FileSize(const std::string& path);

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  bool Open(const std::string& path);
  std::uint64_t Length() const { return length_; }
  // Bytes read (0 at the end), or -1 on a read error.
  long Read(void* buffer, std::size_t size);
  void Close();

 private:
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace ul::local
