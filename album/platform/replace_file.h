// Writing a file whole under its name. The bytes go into a new temporary file in the
// folder of the name, which is renamed over the name once it is complete: whatever stood
// at the name (a file, a FIFO, a device, a symbolic link) is replaced without ever being
// opened, so no name can block the writer, and a reader sees the old file or the whole
// new one, never a part. Internal to the album library and its bitmap layer.
#ifndef ALBUM_PLATFORM_REPLACE_FILE_H
#define ALBUM_PLATFORM_REPLACE_FILE_H

#include <cstdio>
#include <functional>
#include <string>

namespace rastera {

enum class FileWrite {
  kWritten,     // the whole file stands at its name
  kNotCreated,  // no temporary file could be made, or it could not take the name
  kNotWritten,  // the bytes did not all reach the file (a full disk, a size limit)
};

// Calls write with a stream on a new temporary file beside path, then renames that file
// over path when write answered true and every byte reached it. On any failure the
// temporary file is removed and path is left as it stood; an exception from write
// passes on after the same clean-up. A regular file that stood at path hands its
// permission bits, and where the process may give them its owner and group, to the file
// that replaces it; any other new file gets mode 0666 less the umask, as a plain create.
FileWrite WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write);

// Removes the regular files of folder named as WriteFileReplacing names its temporary
// files, which a process killed while writing leaves behind; nothing else.
void RemoveLeftTemporaries(const std::string& folder);

}  // namespace rastera

#endif  // ALBUM_PLATFORM_REPLACE_FILE_H
