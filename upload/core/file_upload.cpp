// Sending one local file: the file way of the export, and the per-file step of the
// directory walk. Blocks of 1024 bytes, progress after each, cancel, and the host's
// overwrite question.
#include <algorithm>
#include <array>

#include "ftp_file_find.h"
#include "ftp_uploader.h"
#include "local_files.h"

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
  return static_cast<float>(std::min(100.0, static_cast<double>(done) * 100.0 /
                                                static_cast<double>(total)));
}

}  // namespace

int CFtpUploader::UploadSingleFile() {
  // A directory that cannot be entered must not let the file land in the login
  // directory; an empty remote directory means the login directory itself.
  if (!m_strRemoteDir.empty() && !m_pConnection->SetCurrentDirectory(m_strRemoteDir))
    return UL_E_NO_REMOTE_DIR;
  return SendFile(m_strLocalPath, Progress::kFile);
}

int CFtpUploader::UploadFileToCurrentDir(const std::string& localFile) {
  return SendFile(localFile, Progress::kTree);
}

int CFtpUploader::SendFile(const std::string& localFile, Progress progress) {
  const std::string remoteName = FileNameOf(localFile);
  const char* progressPath = progress == Progress::kTree ? localFile.c_str() : nullptr;
  const auto closingCall = [&] {
    if (progress == Progress::kFile && m_pfnProgress != nullptr) m_pfnProgress(100.0F, nullptr);
  };

  {
    net::FtpFileFind find(*m_pConnection);
    if (find.FindFile(remoteName) && m_hNotifyWnd != nullptr &&
        Notify(UM_UPLOAD_FILE_EXISTS, reinterpret_cast<LPARAM>(remoteName.c_str())) == 0)
      return UL_ABORTED;
    find.Close();
  }

  // The local file is opened before the remote one is created, so that a local failure
  // leaves an existing remote file as it was.
  local::ReadOnlyFile source;
  if (!source.Open(localFile)) {
    closingCall();
    return UL_E_OPEN_LOCAL;
  }
  std::unique_ptr<net::RemoteFile> target;
  try {
    target = m_pConnection->OpenFile(remoteName);
  } catch (const net::InternetException& error) {
    TakeError(error);
    return UL_E_CREATE_REMOTE;
  }

  const std::uint64_t length = source.Length();
  std::uint64_t sent = 0;
  std::array<char, kBlockBytes> block;
  int result = UL_OK;
  for (;;) {
    const long got = source.Read(block.data(), block.size());
    if (got < 0) {
      result = UL_E_OPEN_LOCAL;
      break;
    }
    const auto count = static_cast<std::size_t>(got);
    try {
      target->Write(block.data(), count);
    } catch (const net::InternetException& error) {
      TakeError(error);
      result = UL_E_TRANSFER;
      break;
    }
    sent += count;
    if (progress == Progress::kTree) m_dwSentBytes += count;
    if (m_pfnProgress != nullptr) {
      const float percent = progress == Progress::kTree ? Percent(m_dwSentBytes, m_dwTotalBytes)
                                                        : Percent(sent, length);
      if (m_pfnProgress(percent, progressPath) != 0) {
        result = UL_E_CANCELLED;
        break;
      }
    }
    if (count != kBlockBytes || sent >= length) break;
  }

  // The server's final reply decides whether the file arrived: a refusal or a cut after
  // the last block must not pass as success.
  const bool confirmed = target->Close();
  if (result == UL_OK && !confirmed) {
    TakeError(m_pConnection->GetLastError());
    result = UL_E_TRANSFER;
  }
  source.Close();
  closingCall();
  return result;
}

}  // namespace ul
