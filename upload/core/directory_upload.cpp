// Directory tree upload: the local tree is summed once for an overall percent, then
// mirrored depth first in name order, each local folder becoming a remote directory at
// the same relative path below the remote base.
#include "ftp_uploader.h"
#include "host_window.h"
#include "local_files.h"

namespace ul {

namespace {

// A folder joined to a name with one '/' unless it already ends with one.
std::string JoinLocal(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

std::string CFtpUploader::RemoteDirFor(const std::string& localDir) const {
  const std::string directory = SetTrailingBackslash(localDir, false);
  const std::string root = SetTrailingBackslash(m_strLocalPath, false);
  const std::string base = SetTrailingBackslash(m_strRemoteDir, false);
  std::string relative =
      directory.size() > root.size() ? directory.substr(root.size()) : std::string();
  // Below the root "/" the part lacks its leading separator; the base "/" has one.
  if (!relative.empty() && relative.front() != '/') relative.insert(relative.begin(), '/');
  if (!relative.empty() && !base.empty() && base.back() == '/') relative.erase(0, 1);
  return base + relative;
}

void CFtpUploader::SumLocalSizes(const std::string& localDir) {
  std::vector<local::Entry> entries;
  if (!local::ListDirectory(localDir, entries)) return;
  for (const local::Entry& entry : entries) {
    const std::string path = JoinLocal(localDir, entry.name);
    if (entry.kind == local::Kind::kDirectory) {
      SumLocalSizes(path);
    } else if (entry.kind == local::Kind::kFile) {
      // A file that cannot be measured adds nothing (it fails later, when it is sent).
      const std::uint64_t size = GetLocalFileSize(path.c_str());
      if (size != local::kUnknownSize) m_dwTotalBytes += size;
    }
  }
}

void CFtpUploader::ResolveRemoteBase() {
  // Every remote step takes a whole mirrored path while the walk moves the server's
  // current directory, so a relative base would be resolved against ever other
  // directories: anchor it once at the directory the login gave.
  if (!m_strRemoteDir.empty() && m_strRemoteDir.front() == '/') return;
  std::string start;
  if (!m_pConnection->GetCurrentDirectory(start)) return;
  if (m_strRemoteDir.empty()) {
    m_strRemoteDir = start;
    return;
  }
  m_strRemoteDir = SetTrailingBackslash(start, true) + m_strRemoteDir;
}

int CFtpUploader::UploadDirectory(const std::string& localDir) {
  std::vector<local::Entry> entries;
  if (!local::ListDirectory(localDir, entries)) return UL_OK;
  try {
    const std::string mirrored = RemoteDirFor(localDir);
    const std::string base = SetTrailingBackslash(m_strRemoteDir, false);
    if (mirrored != base && !m_pConnection->CreateDirectory(mirrored)) {
      const bool refused = m_pConnection->GetLastError().code == net::ErrorCode::kExtendedError;
      if (refused && m_hNotifyWnd != nullptr &&
          Notify(UM_UPLOAD_DIR_EXISTS, reinterpret_cast<LPARAM>(mirrored.c_str())) == 0)
        return UL_E_MAKE_DIR;
      if (RemoveRemoteTree(mirrored) == 0 || !m_pConnection->CreateDirectory(mirrored))
        return UL_E_MAKE_DIR;
    }
    for (const local::Entry& entry : entries) {
      const std::string path = JoinLocal(localDir, entry.name);
      int result = UL_OK;
      if (entry.kind == local::Kind::kDirectory) {
        result = UploadDirectory(path);
      } else if (entry.kind == local::Kind::kFile) {
        if (!m_pConnection->SetCurrentDirectory(mirrored)) return UL_E_ENTER_DIR;
        result = UploadFileToCurrentDir(path);
      }
      // Anything else (a link to a folder, a device, a dangling link) is not sent.
      if (result != UL_OK) return result;
    }
  } catch (const net::InternetException& error) {
    TakeError(error);
    return UL_E_INTERNET;
  }
  return UL_OK;
}

}  // namespace ul
