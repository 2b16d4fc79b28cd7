// Removal of a remote directory with everything below it: files first while the
// listing is read, then each subdirectory the same way, then the directory itself.
#include "ftp_file_find.h"
#include "ftp_uploader.h"
#include "host_window.h"

namespace ul {

namespace {

// A reply that does not fit this buffer (with its NUL) is not shown.
constexpr std::size_t kReplyBoxBytes = 260;
constexpr unsigned int kBoxOkOnly = 0;

}  // namespace

int CFtpUploader::RemoveRemoteTree(const std::string& remoteDir, int depth) {
  // A server can list a directory inside every directory without end.
  if (depth >= kMaxRemoveDepth) return 0;
  net::FtpConnection& connection = *m_pConnection;
  std::string start;
  if (!connection.GetCurrentDirectory(start)) return 0;
  if (!connection.SetCurrentDirectory(remoteDir)) return 0;

  std::vector<std::string> subdirectories;
  {
    net::FtpFileFind find(connection);
    if (find.FindFile("")) {
      bool more = true;
      while (more) {
        more = find.FindNextFile();
        const std::string name = find.GetFileName();
        if (name.empty() || find.IsDots()) continue;
        if (find.IsDirectory()) {
          subdirectories.push_back(name);
        } else if (!connection.Remove(find.GetFilePath())) {
          return 0;
        }
      }
    }
    find.Close();
  }
  for (const std::string& name : subdirectories)
    if (RemoveRemoteTree(name, depth + 1) == 0) return 0;

  if (!connection.SetCurrentDirectory(start)) return 0;
  if (connection.RemoveDirectory(remoteDir)) return 1;
  std::string reply;
  if (connection.GetLastError().code == net::ErrorCode::kExtendedError &&
      connection.GetLastResponseInfo(reply) && reply.size() < kReplyBoxBytes)
    host::ShowMessageBox(WithoutPassword(reply).c_str(), "WinInet Error", kBoxOkOnly);
  return 0;
}

}  // namespace ul
