// The uploader: one object per UL_UploadFiles call, holding the call's texts, the
// internet session and the FTP connection, the callback, the host window and the byte
// counters. It connects, then sends one file or mirrors a directory tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ftp_connection.h"
#include "upload.h"

namespace ul {

// Longest error text handed to the caller (the buffer holds 1024 bytes with the NUL).
inline constexpr std::size_t kMaxErrorText = 1023;
// The remote tree removal gives up below this depth instead of recursing without end.
inline constexpr int kMaxRemoveDepth = 256;

class CFtpUploader {
 public:
  CFtpUploader() = default;
  CFtpUploader(const CFtpUploader&) = delete;
  CFtpUploader& operator=(const CFtpUploader&) = delete;
  // Closes and frees the connection, then the session.
  virtual ~CFtpUploader();

  int Upload(std::string localPath, std::string url, std::string user, std::string password,
             std::string remoteDir, HWND notifyWindow, UploadProgressProc progress);
  // Takes the call's texts; Upload does this first (tests use it to drive single steps).
  void SetTexts(std::string localPath, std::string url, std::string user, std::string password,
                std::string remoteDir);
  // Copies the error text with its NUL; a null buffer is left alone.
  void GetErrorText(char* buffer) const;

  int Connect();
  int UploadSingleFile();
  int UploadFileToCurrentDir(const std::string& localFile);
  void SumLocalSizes(const std::string& localDir);
  int UploadDirectory(const std::string& localDir);
  std::string RemoteDirFor(const std::string& localDir) const;
  int RemoveRemoteTree(const std::string& remoteDir, int depth = 0);

  const std::string& ErrorText() const { return m_strError; }
  net::FtpConnection* Connection() const { return m_pConnection.get(); }

 private:
  enum class Progress { kFile, kTree };
  // The steps that the file way and the directory walk share: overwrite question,
  // local and remote open, the block loop and the close.
  int SendFile(const std::string& localFile, Progress progress);
  void TakeError(const net::InternetException& error);
  void TakeError(const net::LastError& error);
  std::string WithoutPassword(std::string text) const;
  LRESULT Notify(UINT message, LPARAM lParam) const;
  // Makes a relative (or empty) remote base absolute against the login directory.
  void ResolveRemoteBase();

  std::unique_ptr<net::InternetSession> m_pSession;
  std::unique_ptr<net::FtpConnection> m_pConnection;
  std::string m_strError;
  std::string m_strLocalPath;
  std::string m_strRemoteDir;
  std::string m_strUser;
  std::string m_strPassword;
  std::string m_strUrl;
  UploadProgressProc m_pfnProgress = nullptr;
  HWND m_hNotifyWnd = nullptr;
  // Byte counts are 64-bit: 32-bit counts would stop a file above 4 GiB early.
  std::uint64_t m_dwTotalBytes = 0;
  std::uint64_t m_dwSentBytes = 0;
};

// Trims (add false) or appends (add true) one final path separator. The separator is
// '/' on this platform; a lone "/" is the root and keeps it.
std::string SetTrailingBackslash(std::string path, bool add);

// The size of a local file, or UINT64_MAX when it cannot be read.
std::uint64_t GetLocalFileSize(const char* path);

}  // namespace ul
