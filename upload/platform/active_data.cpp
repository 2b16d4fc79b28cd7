#include "active_data.h"

#include <netinet/in.h>

#include "ftp_settings.h"
#include "socket_io.h"
#include "system_calls.h"

namespace ul::net {

namespace {

std::uint16_t PortOf(const sockaddr_storage& address) {
  return ntohs(address.ss_family == AF_INET
                   ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                   : reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
}

socklen_t LengthOf(const sockaddr_storage& address) {
  return address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

// A file goes out in chunks of a few hundred KiB; the data socket's send buffer must hold
// more than one of them, or the sender stalls while the link is idle. The kernel tunes
// the buffer itself but starts small and stops at its own ceiling; asking for this much
// (the kernel caps it at what the system allows) keeps a fast link busy from the start.
// Failure changes nothing but speed.
void KeepLargeSendBuffer(int fd) {
  constexpr int kSendBufferBytes = 4 * 1024 * 1024;
  int current = 0;
  socklen_t length = sizeof current;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &current, &length) == 0 &&
      current >= kSendBufferBytes)
    return;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
}

}  // namespace

ActiveListener::~ActiveListener() { Close(); }

void ActiveListener::Close() { CloseSocket(fd_); }

bool ActiveListener::Open(const sockaddr_storage& local, LastError& error) {
  const SystemCalls& sys = ActiveSystemCalls();
  address_ = local;
  if (address_.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in&>(address_).sin_port = 0;
  else
    reinterpret_cast<sockaddr_in6&>(address_).sin6_port = 0;
  socklen_t length = LengthOf(address_);
  fd_ = sys.socket(address_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const bool ok = fd_ >= 0 &&
                  sys.bind(fd_, reinterpret_cast<const sockaddr*>(&address_), length) == 0 &&
                  sys.listen(fd_, 1) == 0 &&
                  getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) == 0;
  if (!ok) {
    error = {ErrorCode::kCannotConnect,
             "Cannot open a data connection listener: " + ErrnoText(errno)};
    Close();
  }
  return ok;
}

std::string ActiveListener::Verb() const {
  return address_.ss_family == AF_INET ? "PORT" : "EPRT";
}

std::string ActiveListener::Argument() const {
  const std::uint16_t port = PortOf(address_);
  if (address_.ss_family != AF_INET)
    return "|2|" + AddressText(address_) + "|" + std::to_string(port) + "|";
  std::string text = AddressText(address_);
  for (char& c : text)
    if (c == '.') c = ',';
  return text + "," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF);
}

int ActiveListener::Accept(const sockaddr_storage& peer, int control, LastError& error) {
  const Deadline deadline = DeadlineAfter(ActiveFtpTimeouts().dataAccept);
  for (;;) {
    const int ready = WaitEither(fd_, control, deadline);
    if (ready == 2) {
      error = {};
      return -1;
    }
    if (ready <= 0) {
      error = ready == 0 ? LastError{ErrorCode::kTimeout,
                                     "The FTP server did not open the data connection in time"}
                         : LastError{ErrorCode::kConnectionAborted, ErrnoText(errno)};
      return -1;
    }
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    int data = RetryOnInterrupt([&] {
      return ActiveSystemCalls().accept4(fd_, reinterpret_cast<sockaddr*>(&from), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
    });
    if (data < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) continue;
      error = {ErrorCode::kConnectionAborted, ErrnoText(errno)};
      return -1;
    }
    // Anyone could connect to the announced port; only the server's host may send.
    if (!SameHost(from, peer)) {
      Trace("data connection from " + AddressText(from) + " refused");
      CloseSocket(data);
      continue;
    }
    Close();
    KeepLargeSendBuffer(data);
    return data;
  }
}

}  // namespace ul::net
