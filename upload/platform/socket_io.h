// Blocking-with-deadline helpers over non-blocking sockets, shared by the control and
// the data connections. Every wait is bounded; sends never raise SIGPIPE.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "internet_error.h"

namespace ul::net {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline DeadlineAfter(std::chrono::milliseconds timeout) { return Clock::now() + timeout; }

// An overall bound on one data transfer, so that a peer that trickles a byte now and then
// cannot hold it open for ever, while a slow real link still gets through: every wait
// ends after `perWait`, and once `grace` has passed since the start, the transfer must
// have moved on average at least `bytesPerSecond` since then.
class TransferPace {
 public:
  TransferPace(std::chrono::milliseconds grace, std::uint64_t bytesPerSecond,
               std::chrono::milliseconds perWait);
  // The deadline of the next wait, `done` bytes into the transfer.
  Deadline Next(std::uint64_t done) const;

 private:
  Clock::time_point start_;
  std::chrono::milliseconds grace_;
  std::uint64_t bytesPerSecond_;
  std::chrono::milliseconds perWait_;
};

// 1 when `fd` is ready for `events`, 0 on timeout, -1 on a poll error (errno set).
int WaitReady(int fd, short events, Deadline deadline);

// 1 when `first` is readable, 2 when only `second` is, 0 on timeout, -1 on error.
int WaitEither(int first, int second, Deadline deadline);

// Sends all bytes; false with `error` set on timeout or a lost connection.
bool SendAll(int fd, std::string_view data, Deadline deadline, LastError& error);

// Called while a send waits for room in the socket's buffer, once per `interval` of
// waiting; true ends the send early.
struct WhileWaiting {
  std::chrono::milliseconds interval;
  std::function<bool()> call;
};

enum class SendEnd { kSent, kStopped, kFailed };

// What a wait answers when the host asked to stop during it.
inline constexpr int kWaitStopped = -2;

// The host's call during the waits of a session on the server: made whenever `interval`
// has passed since the last one, however the waits are cut, so the host hears from the
// library while the server takes its time and can end any wait. Empty: no calls.
class HostCalls {
 public:
  HostCalls() = default;
  HostCalls(std::chrono::milliseconds interval, std::function<bool()> call);
  bool Active() const { return static_cast<bool>(call_); }
  // Runs `wait` (a wait until a deadline, answering like WaitReady) in pieces until it
  // answers nonzero or `deadline` passes, calling the host whenever a call is due:
  // kWaitStopped when the host asked to stop.
  int Wait(const std::function<int(Deadline)>& wait, Deadline deadline);

 private:
  std::chrono::milliseconds interval_{0};
  std::function<bool()> call_;
  Deadline due_{};
};

// Sends all bytes within the pace; `done` counts the transfer's bytes and grows with
// every byte sent. With `whileWaiting`, a wait is cut into intervals and the call made
// after each; when it asks to stop, the send ends with the rest unsent (kStopped).
SendEnd SendPaced(int fd, std::string_view data, const TransferPace& pace, std::uint64_t& done,
                  LastError& error, const WhileWaiting* whileWaiting = nullptr);

// Closes a descriptor if it is open and marks it closed.
void CloseSocket(int& fd);

std::string ErrnoText(int error);

// Numeric host text of an address ("127.0.0.1", "::1").
std::string AddressText(const sockaddr_storage& address);
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b);

}  // namespace ul::net
