// Directory tree upload: the local tree is summed once for an overall percent, then
// mirrored depth first in name order, each local folder becoming a remote directory at
// the same relative path below the remote base. Local folders are walked through open
// descriptors, so the depth of a tree is not limited by the length of its paths.
#include <cerrno>

#include "ftp_uploader.h"
#include "host_window.h"

namespace ul {

namespace {

// A folder joined to a name with one '/' unless it already ends with one.
std::string JoinLocal(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

std::string CFtpUploader::RemoteDirFor(const std::string& localDir) const {
  const std::string directory = SetTrailingSeparator(localDir, false);
  const std::string root = SetTrailingSeparator(m_strLocalPath, false);
  const std::string base = SetTrailingSeparator(m_strRemoteDir, false);
  std::string relative =
      directory.size() > root.size() ? directory.substr(root.size()) : std::string();
  // Below the root "/" the part lacks its leading separator; the base "/" has one.
  if (!relative.empty() && relative.front() != '/') relative.insert(relative.begin(), '/');
  if (!relative.empty() && !base.empty() && base.back() == '/') relative.erase(0, 1);
  return base + relative;
}

void CFtpUploader::SumLocalSizes(const std::string& localDir) {
  local::Folder folder;
  if (folder.Open(localDir)) SumFolder(folder);
}

void CFtpUploader::SumFolder(const local::Folder& folder) {
  std::vector<local::Entry> entries;
  if (!folder.List(entries)) return;
  for (const local::Entry& entry : entries) {
    if (entry.kind == local::Kind::kDirectory) {
      // A folder that cannot be opened adds nothing here; the walk reports it.
      local::Folder child;
      if (child.OpenIn(folder, entry.name)) SumFolder(child);
    } else if (entry.kind == local::Kind::kFile) {
      // A file that cannot be measured adds nothing (it fails later, when it is sent).
      const std::uint64_t size = folder.FileSize(entry.name);
      if (size != local::kUnknownSize) m_totalBytes += size;
    }
  }
}

bool CFtpUploader::ResolveRemoteBase() {
  // Every remote step takes a whole mirrored path while the walk moves the server's
  // current directory, so a relative base would be resolved against ever other
  // directories: anchor it once at the directory the login gave. A server that does not
  // name that directory plainly leaves nothing to anchor to.
  if (!m_strRemoteDir.empty() && m_strRemoteDir.front() == '/') return true;
  std::string start;
  if (!m_pConnection->GetCurrentDirectory(start)) {
    TakeError(m_pConnection->GetLastError());
    return false;
  }
  m_knownRemoteDir = start;
  m_strRemoteDir =
      m_strRemoteDir.empty() ? start : SetTrailingSeparator(start, true) + m_strRemoteDir;
  return true;
}

bool CFtpUploader::EnterRemoteDir(const std::string& path) {
  if (!m_knownRemoteDir.empty() && path == m_knownRemoteDir) return true;
  if (!m_pConnection->SetCurrentDirectory(path)) {
    m_knownRemoteDir.clear();
    TakeRemoteDirError(path);
    return false;
  }
  m_knownRemoteDir = path;
  return true;
}

int CFtpUploader::UploadDirectory(const std::string& localDir) {
  local::Folder folder;
  if (!folder.Open(localDir)) {
    // A root that cannot be opened (missing, unreadable) is a failure, not an empty tree.
    TakeLocalError(localDir, errno);
    return UL_E_OPEN_LOCAL;
  }
  return UploadFolder(folder, localDir);
}

int CFtpUploader::UploadFolder(const local::Folder& folder, const std::string& localDir) {
  std::vector<local::Entry> entries;
  if (!folder.List(entries)) {
    TakeLocalError(localDir, errno);
    return UL_E_OPEN_LOCAL;
  }
  try {
    const std::string mirrored = RemoteDirFor(localDir);
    const std::string base = SetTrailingSeparator(m_strRemoteDir, false);
    RemoteNames remoteNames;  // listed for this folder's first file
    if (mirrored != base) {
      remoteNames.emplace();  // a folder made here is known to be empty
      remoteNames->createdHere = true;
    }
    if (mirrored != base && !m_pConnection->CreateDirectory(mirrored)) {
      // The server's reason goes to the caller whichever way this ends; a stop by the
      // host during the wait ends it here.
      TakeError(m_pConnection->GetLastError());
      if (m_cancelled) return UL_E_CANCELLED;
      const bool refused = m_pConnection->GetLastError().code == net::ErrorCode::kExtendedError;
      if (refused && m_hNotifyWnd != nullptr &&
          Notify(UM_UPLOAD_DIR_EXISTS, reinterpret_cast<LPARAM>(mirrored.c_str())) == 0) {
        TakeError("The host declined to replace the remote folder \"" + mirrored +
                  "\", which the FTP server did not create: " + ErrorText());
        return UL_E_MAKE_DIR;
      }
      if (RemoveRemoteTree(mirrored) == 0) return UL_E_MAKE_DIR;
      if (!m_pConnection->CreateDirectory(mirrored)) {
        TakeError(m_pConnection->GetLastError());
        return UL_E_MAKE_DIR;
      }
    }
    for (const local::Entry& entry : entries) {
      const std::string path = JoinLocal(localDir, entry.name);
      int result = UL_OK;
      if (entry.kind == local::Kind::kDirectory) {
        local::Folder child;
        if (!child.OpenIn(folder, entry.name)) {
          TakeLocalError(path, errno);
          return UL_E_OPEN_LOCAL;
        }
        result = UploadFolder(child, path);
      } else if (entry.kind == local::Kind::kFile) {
        if (!EnterRemoteDir(mirrored)) return UL_E_ENTER_DIR;
        result = SendFile(&folder, entry.name, path, Progress::kTree, remoteNames);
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
