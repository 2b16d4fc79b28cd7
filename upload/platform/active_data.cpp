#include "active_data.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <climits>
#include <fstream>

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

// The last number of a /proc/sys file of numbers, or 0.
long LastNumberIn(const char* path) {
  std::ifstream file(path);
  long number = 0;
  long last = 0;
  while (file >> number) last = number;
  return last;
}

// A file goes out in chunks of tens of KiB, read between sends; a send buffer
// smaller than a chunk leaves the link idle while the next chunk is read. The kernel's
// tuning would grow the buffer to its ceiling (the last value of tcp_wmem) only as the
// connection warms up, and a fixed SO_SNDBUF turns that tuning off: so the buffer is
// set to that ceiling from the start, and only where the system allows a buffer that
// large (wmem_max); elsewhere the tuning is left alone. Failure changes only speed.
void KeepLargeSendBuffer(int fd) {
  static const long kCeiling = [] {
    const long tuned = LastNumberIn("/proc/sys/net/ipv4/tcp_wmem");
    const long allowed = LastNumberIn("/proc/sys/net/core/wmem_max");
    constexpr long kAtLeast = 4 * 1024 * 1024;
    const long wanted = std::max(tuned, kAtLeast);
    return allowed >= wanted && wanted <= INT_MAX ? wanted : 0;
  }();
  if (kCeiling == 0) return;
  const int size = static_cast<int>(kCeiling);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

// A large send buffer lets megabytes queue that the network has not taken yet; on a
// fast link (the same host above all) the receiver then reads bytes written long ago,
// no longer in any cache, and the server becomes the bottleneck. Capping only the
// unsent part keeps the bytes fresh when they are read, while the bytes in flight (all
// that a long, fast link needs) are still limited by the buffer alone. Failure changes
// only speed.
void KeepUnsentBytesFew(int fd) {
  constexpr int kUnsentBytes = 128 * 1024;
  setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentBytes, sizeof kUnsentBytes);
}

}  // namespace

void MakeRoomToHandOver(int fd, std::size_t bytes) {
  constexpr int kNoCap = INT_MAX;
  setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kNoCap, sizeof kNoCap);
  int size = 0;
  socklen_t length = sizeof size;
  int queued = 0;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, &length) != 0 ||
      ioctl(fd, SIOCOUTQ, &queued) != 0)
    return;
  // The system charges its own bookkeeping to the buffer as well, about as much again
  // as the bytes; it doubles the size it is given, and reports the doubled size.
  constexpr long kHeadroom = 64 * 1024;
  const long wanted = 2 * (static_cast<long>(queued) + static_cast<long>(bytes)) + kHeadroom;
  if (wanted <= size) return;
  const int request = static_cast<int>(std::min<long>(wanted, INT_MAX / 2));
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &request, sizeof request);
}

ActiveListener::~ActiveListener() { Close(); }

void ActiveListener::Close() { CloseSocket(fd_); }

bool ActiveListener::Open(const sockaddr_storage& local, LastError& error) {
  const SystemCalls& sys = ActiveSystemCalls();
  address_ = local;
  if (address_.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(address_).sin_port = 0;
  else reinterpret_cast<sockaddr_in6&>(address_).sin6_port = 0;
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

void ActiveListener::DropWaiting() {
  refusedFrom_.clear();
  if (fd_ < 0) return;
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    int stale = RetryOnInterrupt([&] {
      return ActiveSystemCalls().accept4(fd_, reinterpret_cast<sockaddr*>(&from), &length,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
    });
    if (stale < 0) {
      if (errno == ECONNABORTED) continue;
      return;  // none waiting (EAGAIN), or an error that the next Accept reports
    }
    Trace("stale data connection from " + AddressText(from) + " closed");
    CloseSocket(stale);
  }
}

std::string ActiveListener::Verb() const { return address_.ss_family == AF_INET ? "PORT" : "EPRT"; }

std::string ActiveListener::Argument() const {
  const std::uint16_t port = PortOf(address_);
  if (address_.ss_family != AF_INET)
    return "|2|" + AddressText(address_) + "|" + std::to_string(port) + "|";
  std::string text = AddressText(address_);
  for (char& c : text)
    if (c == '.') c = ',';
  return text + "," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF);
}

int ActiveListener::Accept(const sockaddr_storage& peer, int control, LastError& error,
                           HostCalls* hostCalls) {
  const Deadline deadline = DeadlineAfter(ActiveFtpTimeouts().dataAccept);
  const auto waitOnce = [&](Deadline until) { return WaitEither(fd_, control, until); };
  for (;;) {
    const int ready =
        hostCalls != nullptr ? hostCalls->Wait(waitOnce, deadline) : waitOnce(deadline);
    if (ready == 2) {
      error = {};
      return -1;
    }
    if (ready == kWaitStopped) {
      error = CancelledError();
      return -1;
    }
    if (ready <= 0) {
      if (ready < 0) error = {ErrorCode::kConnectionAborted, ErrnoText(errno)};
      else if (refusedFrom_.empty())
        error = {ErrorCode::kTimeout, "The FTP server did not open the data connection in time"};
      else
        error = {ErrorCode::kCannotConnect, "The data connection came from " + refusedFrom_ +
                                                ", not from the FTP server's address " +
                                                AddressText(peer) + ", and was refused"};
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
      refusedFrom_ = AddressText(from);
      Trace("data connection from " + refusedFrom_ + " refused");
      CloseSocket(data);
      continue;
    }
    KeepLargeSendBuffer(data);
    KeepUnsentBytesFew(data);
    return data;
  }
}

}  // namespace ul::net
