#include "socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "system_calls.h"

namespace ul::net {

namespace {

// Polls the entries until one is ready or the deadline passes; the poll result.
int PollUntil(pollfd* entries, nfds_t count, Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeoutMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
    const int ready = ActiveSystemCalls().poll(entries, count, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return ready;
    // poll may wake a little early; only the deadline ends the wait.
    if (Clock::now() >= deadline) return 0;
  }
}

}  // namespace

TransferPace::TransferPace(std::chrono::milliseconds grace, std::uint64_t bytesPerSecond,
                           std::chrono::milliseconds perWait)
    : start_(Clock::now()), grace_(grace),
      bytesPerSecond_(std::max<std::uint64_t>(bytesPerSecond, 1)), perWait_(perWait) {}

Deadline TransferPace::Next(std::uint64_t done) const {
  // In milliseconds, capped far beyond any real transfer so that the sum cannot overflow.
  const double earnedMs =
      std::min(static_cast<double>(done) * 1000.0 / static_cast<double>(bytesPerSecond_), 1e12);
  const Deadline paced =
      start_ + grace_ + std::chrono::milliseconds(static_cast<long long>(earnedMs));
  return std::min(paced, DeadlineAfter(perWait_));
}

HostCalls::HostCalls(std::chrono::milliseconds interval, std::function<bool()> call)
    : interval_(interval), call_(std::move(call)), due_(DeadlineAfter(interval)) {}

int HostCalls::Wait(const std::function<int(Deadline)>& wait, Deadline deadline) {
  if (!call_) return wait(deadline);
  for (;;) {
    if (Clock::now() >= due_) {
      if (call_()) return kWaitStopped;
      due_ = DeadlineAfter(interval_);
    }
    const int ready = wait(std::min(deadline, due_));
    if (ready != 0) return ready;
    if (Clock::now() >= deadline) return 0;
  }
}

int WaitReady(int fd, short events, Deadline deadline) {
  pollfd entry{fd, events, 0};
  const int ready = PollUntil(&entry, 1, deadline);
  return ready > 0 ? 1 : ready;
}

int WaitEither(int first, int second, Deadline deadline) {
  pollfd entries[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
  const int ready = PollUntil(entries, 2, deadline);
  if (ready <= 0) return ready;
  return entries[0].revents != 0 ? 1 : 2;
}

namespace {

// Sends all bytes, trying the send first and waiting only when the socket's buffer is
// full (a wait before every send would double the system calls of a transfer);
// `deadline` gives the end of each wait, `done` counts the bytes sent.
template <typename NextDeadline>
SendEnd SendUntil(int fd, std::string_view data, NextDeadline deadline, std::uint64_t& done,
                  LastError& error, const WhileWaiting* whileWaiting) {
  // A bounded slice per send, so that a paced deadline follows the bytes as they go.
  constexpr std::size_t kSlice = 1 << 20;
  Deadline nextCall =
      whileWaiting != nullptr ? DeadlineAfter(whileWaiting->interval) : Deadline::max();
  while (!data.empty()) {
    const std::string_view slice = data.substr(0, kSlice);
    const ssize_t sent = RetryOnInterrupt(
        [&] { return ActiveSystemCalls().send(fd, slice.data(), slice.size(), MSG_NOSIGNAL); });
    if (sent >= 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      done += static_cast<std::uint64_t>(sent);
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = {ErrorCode::kConnectionAborted,
               "The connection to the FTP server was lost: " + ErrnoText(errno)};
      return SendEnd::kFailed;
    }
    // The wait's own end is fixed when it begins: the calls made meanwhile do not
    // extend it.
    const Deadline limit = deadline();
    int ready = 0;
    for (;;) {
      ready = WaitReady(fd, POLLOUT, std::min(limit, nextCall));
      if (ready != 0 || whileWaiting == nullptr || Clock::now() >= limit) break;
      if (whileWaiting->call()) return SendEnd::kStopped;
      nextCall = DeadlineAfter(whileWaiting->interval);
    }
    if (ready == 0) {
      error = {ErrorCode::kTimeout, "Sending to the FTP server timed out"};
      return SendEnd::kFailed;
    }
    if (ready < 0) {
      error = {ErrorCode::kConnectionAborted,
               "The connection to the FTP server was lost: " + ErrnoText(errno)};
      return SendEnd::kFailed;
    }
  }
  return SendEnd::kSent;
}

}  // namespace

bool SendAll(int fd, std::string_view data, Deadline deadline, LastError& error) {
  std::uint64_t done = 0;
  return SendUntil(
             fd, data, [deadline] { return deadline; }, done, error, nullptr) == SendEnd::kSent;
}

SendEnd SendPaced(int fd, std::string_view data, const TransferPace& pace, std::uint64_t& done,
                  LastError& error, const WhileWaiting* whileWaiting) {
  return SendUntil(
      fd, data, [&] { return pace.Next(done); }, done, error, whileWaiting);
}

void CloseSocket(int& fd) {
  if (fd < 0) return;
  ActiveSystemCalls().close(fd);
  fd = -1;
}

std::string ErrnoText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

std::string AddressText(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
  else if (address.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
              sizeof text);
  return text;
}

bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
  if (a.ss_family == AF_INET6)
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
  return false;
}

}  // namespace ul::net
