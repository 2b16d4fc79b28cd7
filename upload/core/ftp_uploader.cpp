#include "ftp_uploader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ftp_settings.h"
#include "ftp_url.h"
#include "host_window.h"
#include "local_files.h"
#include "socket_io.h"

namespace ul {

CFtpUploader::~CFtpUploader() {
  try {
    if (m_pConnection) m_pConnection->Close();
    m_pConnection.reset();
    if (m_pSession) m_pSession->Close();
    m_pSession.reset();
  } catch (...) {
    // A destructor reports nothing; the sockets are closed by the members' own
    // destructors in any case.
  }
}

int CFtpUploader::Upload(std::string localPath, std::string url, std::string user,
                         std::string password, std::string remoteDir, HWND notifyWindow,
                         UploadProgressProc progress) {
  SetTexts(std::move(localPath), std::move(url), std::move(user), std::move(password),
           std::move(remoteDir));
  m_hNotifyWnd = notifyWindow;
  m_pfnProgress = progress;

  Notify(UM_UPLOAD_CONNECTING, 0);
  const int connected = Connect();
  if (connected != UL_OK) return Finished(connected);
  Notify(UM_UPLOAD_CONNECTED, 0);
  return Finished(SendLocalPath());
}

int CFtpUploader::Finished(int result) {
  // Whatever step saw its wait end, and whatever it made of that, the host's stop is the
  // reason, and the text says so.
  if (!m_cancelled) return result;
  TakeError(net::CancelledError().text);
  return UL_E_CANCELLED;
}

int CFtpUploader::SendLocalPath() {
  const local::Kind kind = local::KindOf(m_strLocalPath);
  const int kindError = errno;
  if (kind == local::Kind::kDirectory || kind == local::Kind::kMissing) {
    // A path that cannot be queried takes the directory way too, and fails there: a
    // mistyped root that sent nothing must not pass as uploaded.
    int result = UL_E_NO_REMOTE_DIR;
    if (kind == local::Kind::kMissing) {
      TakeLocalError(m_strLocalPath, kindError);
      result = UL_E_OPEN_LOCAL;
    } else if (ResolveRemoteBase()) {
      SumLocalSizes(m_strLocalPath);
      result = UploadDirectory(m_strLocalPath);
    }
    if (m_pfnProgress != nullptr) m_pfnProgress(100.0F, nullptr);
    return result;
  }
  return UploadSingleFile();
}

bool CFtpUploader::CallWhileWaiting() {
  if (m_pfnProgress(m_lastPercent, LastProgressPath()) != 0) m_cancelled = true;
  return m_cancelled;
}

void CFtpUploader::SetTexts(std::string localPath, std::string url, std::string user,
                            std::string password, std::string remoteDir) {
  m_strLocalPath = std::move(localPath);
  m_strUrl = std::move(url);
  m_strUser = std::move(user);
  m_strPassword = std::move(password);
  m_strRemoteDir = std::move(remoteDir);
}

void CFtpUploader::GetErrorText(char* buffer) const {
  if (buffer == nullptr) return;
  const std::size_t length = std::min(m_strError.size(), kMaxErrorText);
  std::memcpy(buffer, m_strError.data(), length);
  buffer[length] = '\0';
}

int CFtpUploader::Connect() {
  net::ParsedUrl url;
  // Only a text without a scheme gets "ftp://" in front: "ftp://bad host" must not
  // become a URL of the server "ftp".
  const bool hasScheme = m_strUrl.find("://") != std::string::npos;
  if (!net::ParseUrl(m_strUrl, url) && (hasScheme || !net::ParseUrl("ftp://" + m_strUrl, url)))
    return UL_E_CONNECT;
  if (url.service != net::UrlService::kFtp || url.host.empty()) return UL_E_CONNECT;
  try {
    m_pSession = std::make_unique<net::InternetSession>("VuDidevo");
    // Once the server has accepted the login, its waits (the reply to TYPE first) call
    // the host like every later one.
    m_pConnection = m_pSession->GetFtpConnection(
        url.host, m_strUser, m_strPassword, url.port,
        net::HostCalls(net::ActiveFtpTimeouts().waitCall, RepeatedProgress()));
  } catch (const net::InternetException& error) {
    TakeError(error);
    m_pConnection.reset();
    return UL_E_CONNECT;
  }
  return m_pConnection ? UL_OK : UL_E_CONNECT;
}

bool CFtpUploader::ConnectionLost() {
  if (m_pConnection->IsOpen()) return false;
  TakeError(m_pConnection->GetLastError());
  return true;
}

void CFtpUploader::TakeError(const net::InternetException& error) {
  std::string text;
  if (error.GetErrorMessage(text)) TakeError(std::move(text));
}

void CFtpUploader::TakeError(std::string text) {
  // The password never shows, wherever it stands: the server may echo it inside a word
  // ("pw=<password>x") or in a name it lists, and a host may have named a folder after
  // it. The cut never splits a UTF-8 character.
  net::MaskSecret(text, m_strPassword);
  std::size_t length = std::min(text.size(), kMaxErrorText);
  // A character has at most three continuation bytes; a longer run is no UTF-8 and is
  // cut where it stands.
  const std::size_t cut = length;
  if (length < text.size())
    while (length > 0 && cut - length < 3 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
      --length;
  if ((static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) length = cut;
  text.resize(length);
  m_strError = std::move(text);
}

void CFtpUploader::TakeRemoteDirError(const std::string& path) {
  TakeError("The remote folder \"" + path +
            "\" cannot be entered: " + m_pConnection->GetLastError().text);
}

void CFtpUploader::TakeLocalError(const std::string& path, int error) {
  TakeError("The local file or folder \"" + path +
            "\" cannot be opened or read: " + net::ErrnoText(error));
}

void CFtpUploader::TakeError(const net::LastError& error) {
  TakeError(net::InternetException(error));
}

LRESULT CFtpUploader::Notify(UINT message, LPARAM lParam) const {
  if (m_hNotifyWnd == nullptr) return 1;
  return host::SendMessageToWindow(m_hNotifyWnd, message, 0, lParam);
}

std::string SetTrailingSeparator(std::string path, bool add) {
  const bool endsInSeparator = !path.empty() && path.back() == '/';
  if (add && !endsInSeparator) path += '/';
  if (!add && endsInSeparator && path.size() > 1) path.pop_back();
  return path;
}

std::uint64_t GetLocalFileSize(const char* path) {
  return path == nullptr ? local::kUnknownSize : local::FileSize(path);
}

}  // namespace ul
