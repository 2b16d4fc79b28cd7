// Local files as the uploader needs them: folders opened as descriptors and walked
// relative to them (so a tree deeper than PATH_MAX still works and a folder renamed
// under the walk cannot redirect it), listings sorted by name (so that the upload order
// does not depend on the file system), file kinds that never follow a link to a folder,
// sizes in 64 bits, and a read-only file that refuses anything but a regular file (a
// FIFO or device would block or never end).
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

// Follows links: the kind of what the path names; kMissing with errno set when the
// path cannot be queried.
Kind KindOf(const std::string& path);
// The size of a regular file, or kUnknownSize.
std::uint64_t FileSize(const std::string& path);

// An open local folder.
class Folder {
 public:
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // False with errno set when the folder cannot be opened.
  bool Open(const std::string& path);
  // A subfolder of `parent`, never through a link.
  bool OpenIn(const Folder& parent, const std::string& name);
  // Entries other than "." and "..", sorted by name; false (errno set) when the folder
  // cannot be read, or an entry's kind cannot be told (a folder without search right).
  bool List(std::vector<Entry>& entries) const;
  // The size of the regular file `name` in this folder, or kUnknownSize.
  std::uint64_t FileSize(const std::string& name) const;
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The file at `path`, or `name` in `folder` when a folder is given; false (errno set)
  // unless it is a regular file that could be opened.
  bool Open(const std::string& path);
  bool OpenIn(const Folder& folder, const std::string& name);
  std::uint64_t Length() const { return length_; }
  // After a failed open of something that is no regular file: what it is ("a folder",
  // "a FIFO", ...); null when the open failed for another reason (errno tells).
  const char* RefusedKind() const { return refusedKind_; }
  // Fills `size` bytes unless the file ends first: the count read (short only at the
  // end), or -1 on a read error (errno set).
  long ReadFully(void* buffer, std::size_t size);
  void Close();

 private:
  bool Take(int fd);

  int fd_ = -1;
  std::uint64_t length_ = 0;
  const char* refusedKind_ = nullptr;
};

}  // namespace ul::local
