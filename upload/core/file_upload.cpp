// Sending one local file: the file way of the export, and the per-file step of the
// directory walk. The host sees a progress call after every block of 1024 bytes and can
// cancel after any of them; the bytes travel in large chunks: each chunk is read at
// once, the host is asked block by block, and the blocks it let through go out together.
#include <algorithm>
#include <cerrno>

#include "ftp_file_find.h"
#include "ftp_uploader.h"

namespace ul {

namespace {

constexpr std::size_t kBlockBytes = 1024;

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

float Percent(std::uint64_t done, std::uint64_t total) {
  // An empty file (or tree) is complete at once; a file that grew after it was measured
  // must not report more than all of it.
  if (total == 0) return 100.0F;
  return static_cast<float>(
      std::min(100.0, static_cast<double>(done) * 100.0 / static_cast<double>(total)));
}

}  // namespace

int CFtpUploader::UploadSingleFile() {
  // A directory that cannot be entered must not let the file land in the login
  // directory; an empty remote directory means the login directory itself.
  if (!m_strRemoteDir.empty()) {
    if (!m_pConnection->SetCurrentDirectory(m_strRemoteDir)) {
      TakeRemoteDirError(m_strRemoteDir);
      return UL_E_NO_REMOTE_DIR;
    }
    // An absolute folder is where the client now stands, as far as replies name it.
    if (m_strRemoteDir.front() == '/') m_knownRemoteDir = m_strRemoteDir;
  }
  RemoteNames remoteNames;
  return SendFile(nullptr, m_strLocalPath, m_strLocalPath, Progress::kFile, remoteNames);
}

int CFtpUploader::UploadFileToCurrentDir(const std::string& localFile) {
  RemoteNames remoteNames;
  return SendFile(nullptr, localFile, localFile, Progress::kTree, remoteNames);
}

int CFtpUploader::SendFile(const local::Folder* folder, const std::string& name,
                           const std::string& localFile, Progress progress,
                           RemoteNames& remoteNames) {
  const std::string remoteName = FileNameOf(name);
  // Waits before the first block call the host with the file it is about.
  m_hasLastPath = progress == Progress::kTree;
  if (m_hasLastPath) m_lastPath = localFile;
  const auto closingCall = [&] {
    if (progress == Progress::kFile && m_pfnProgress != nullptr) m_pfnProgress(100.0F, nullptr);
  };

  // Without a window nobody is asked, and the file is replaced.
  if (m_hNotifyWnd != nullptr) {
    const Presence presence = RemoteNamePresence(remoteName, remoteNames);
    if (presence == Presence::kLost) return m_cancelled ? UL_E_CANCELLED : UL_E_CREATE_REMOTE;
    if (presence != Presence::kAbsent &&
        Notify(UM_UPLOAD_FILE_EXISTS, reinterpret_cast<LPARAM>(remoteName.c_str())) == 0) {
      // The host's own answer: no reason to give, and no earlier one belongs to it.
      m_strError.clear();
      return UL_ABORTED;
    }
  }

  // The local file is opened before the remote one is created, so that a local failure
  // leaves an existing remote file as it was.
  local::ReadOnlyFile source;
  if (folder != nullptr ? !source.OpenIn(*folder, name) : !source.Open(localFile)) {
    if (source.RefusedKind() != nullptr)
      TakeError("The local file \"" + localFile + "\" cannot be sent: it is now " +
                source.RefusedKind() + ", not a regular file");
    else TakeLocalError(localFile, errno);
    closingCall();
    return UL_E_OPEN_LOCAL;
  }
  // "~" or "-x" alone would be taken for the login directory or an option.
  const std::string sendable = RelativeForm(remoteName);
  std::unique_ptr<net::RemoteFile> target;
  try {
    target = m_pConnection->OpenFile(sendable.empty() ? remoteName : sendable);
  } catch (const net::InternetException& error) {
    TakeError(error);
    return UL_E_CREATE_REMOTE;
  }
  if (remoteNames) remoteNames->Sent(remoteName);
  if (!m_knownRemoteDir.empty() && !sendable.empty())
    m_sentFilePath = SetTrailingSeparator(m_knownRemoteDir, true) + remoteName;

  int result = CopyBlocks(source, *target, localFile, progress);
  // The server's final reply decides whether the file arrived: a refusal or a cut after
  // the last block must not pass as success.
  const bool confirmed = target->Close(RepeatedProgress());
  if (result == UL_OK && target->Stopped()) result = UL_E_CANCELLED;  // while awaiting it
  if (result == UL_OK && !confirmed) {
    TakeError(m_pConnection->GetLastError());
    result = UL_E_TRANSFER;
  }
  source.Close();
  closingCall();
  return result;
}

int CFtpUploader::CopyBlocks(local::ReadOnlyFile& source, net::RemoteFile& target,
                             const std::string& localFile, Progress progress) {
  const char* progressPath = progress == Progress::kTree ? localFile.c_str() : nullptr;
  // Exactly the length measured at the start goes out: a file that grows meanwhile is
  // cut there, one that shrinks fails instead of leaving a file that is neither old nor
  // new on the server as if it had been sent.
  const std::uint64_t length = source.Length();
  if (m_chunk.empty()) m_chunk.resize(kTransferChunkBytes);
  std::uint64_t sent = 0;
  bool firstBlock = true;  // an empty file is still one (empty) block
  const net::RemoteFile::WaitCall askAgain = RepeatedProgress();
  while (sent < length || firstBlock) {
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_chunk.size(), length - sent));
    const long got = source.ReadFully(m_chunk.data(), wanted);
    if (got < 0 || static_cast<std::size_t>(got) < wanted) {
      TakeError("The local file \"" + localFile + "\" cannot be opened or read: " +
                (got < 0 ? net::ErrnoText(errno)
                         : "it ended after " +
                               std::to_string(sent + static_cast<std::uint64_t>(got)) + " of the " +
                               std::to_string(length) + " bytes it had when the upload began"));
      return UL_E_OPEN_LOCAL;
    }
    // Ask the host block by block; what it lets through goes out in one piece.
    std::size_t letThrough = 0;
    bool cancelled = false;
    do {
      const std::size_t block = std::min(kBlockBytes, wanted - letThrough);
      letThrough += block;
      sent += block;
      if (progress == Progress::kTree) m_sentBytes += block;
      firstBlock = false;
      if (m_pfnProgress != nullptr) {
        m_lastPercent = progress == Progress::kTree ? Percent(m_sentBytes, m_totalBytes)
                                                    : Percent(sent, length);
        cancelled = m_pfnProgress(m_lastPercent, progressPath) != 0;
      }
    } while (!cancelled && letThrough < wanted);
    // After a cancel the blocks let through still go out, but handed to the system at
    // once, however slowly the server reads; a cancel while a send waits (a repeated
    // call) ends the same way, after the blocks let through before it.
    if (cancelled) {
      // The host's own stop after a block: no reason to give, and no earlier one
      // belongs to it.
      m_strError.clear();
      target.Stop();
    }
    try {
      target.Write(m_chunk.data(), letThrough, askAgain);
    } catch (const net::InternetException& error) {
      TakeError(error);
      return UL_E_TRANSFER;
    }
    if (target.Stopped()) return UL_E_CANCELLED;
  }
  return UL_OK;
}

net::RemoteFile::WaitCall CFtpUploader::RepeatedProgress() {
  if (m_pfnProgress == nullptr) return {};
  // The same call as for every other wait, so a stop here is kept in m_cancelled too.
  return [this] { return CallWhileWaiting(); };
}

}  // namespace ul
