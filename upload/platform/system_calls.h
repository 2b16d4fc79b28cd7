// The socket system calls of the FTP layer go through one table so that tests can
// inject failures (EINTR, EPIPE, short writes) without a misbehaving server. Calls that
// may be interrupted are retried on EINTR; close is not (after EINTR the descriptor is
// already gone on Linux, and retrying could close a descriptor reused by another thread).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace ul::net {

struct SystemCalls {
  int (*socket)(int domain, int type, int protocol);
  int (*connect)(int fd, const sockaddr* address, socklen_t length);
  int (*bind)(int fd, const sockaddr* address, socklen_t length);
  int (*listen)(int fd, int backlog);
  int (*accept4)(int fd, sockaddr* address, socklen_t* length, int flags);
  ssize_t (*send)(int fd, const void* data, size_t size, int flags);
  ssize_t (*recv)(int fd, void* data, size_t size, int flags);
  int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
  int (*close)(int fd);
};

// The table in use; tests may replace entries and must restore them.
SystemCalls& ActiveSystemCalls();
const SystemCalls& RealSystemCalls();

// Runs `call` again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace ul::net
