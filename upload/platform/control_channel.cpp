/*
 * Carries FTP commands and replies over one TCP connection. Connect resolves the host and tries
 * each address in turn, with a non-blocking connect bounded by the connect timeout, and records
 * the local and peer addresses. Send refuses unsafe arguments, traces the line with the secret
 * masked and sends it ending in CRLF. ReadReply parses the buffered bytes first and reads more
 * only when they hold no whole reply, so bytes past one reply wait for the next call. Every
 * failure of sending or reading closes the channel, and Close also drops the buffered bytes.
 */
#include "control_channel.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "ftp_settings.h"
#include "socket_io.h"
#include "system_calls.h"

namespace ul::net {

namespace {

// A reply with this code closes the channel as soon as it is parsed, whatever command it answers.
constexpr int kServiceClosing = 421;

// Frees the getaddrinfo list on every return path of Connect.
struct AddressListFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

bool IsSafeArgument(std::string_view argument) {
  // The explicit length of 3 keeps the NUL in the set; the literal read as a C string would end
  // before it.
  return argument.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

ControlChannel::~ControlChannel() { Close(); }

void ControlChannel::Close() {
  CloseSocket(fd_);
  received_.clear();
}

bool ControlChannel::Connect(const std::string& host, std::uint16_t port, LastError& error) {
  // A reconnect first drops the socket and any unread bytes of the earlier connection.
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int status = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    error = {ErrorCode::kNameNotResolved,
             "The FTP server name \"" + host + "\" cannot be resolved: " + gai_strerror(status)};
    return false;
  }
  std::unique_ptr<addrinfo, AddressListFree> list(found);
  Trace("connect " + host + " port " + service);
  for (addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    // Each failed attempt overwrites `error` and leaves fd_ at -1, so the final text names the
    // last address tried.
    if (ConnectTo(entry->ai_addr, entry->ai_addrlen, error)) return true;
  }
  error.text = "Cannot connect to the FTP server " + host + " port " + service + ": " + error.text;
  return false;
}

bool ControlChannel::ConnectTo(const sockaddr* address, socklen_t length, LastError& error) {
  const SystemCalls& sys = ActiveSystemCalls();
  fd_ = sys.socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = {ErrorCode::kCannotConnect, ErrnoText(errno)};
    return false;
  }
  // A non-blocking connect goes on after EINTR; it is not restarted.
  if (sys.connect(fd_, address, length) != 0 && errno != EINPROGRESS && errno != EINTR) {
    error = {ErrorCode::kCannotConnect, ErrnoText(errno)};
    CloseSocket(fd_);
    return false;
  }
  // A non-blocking connect finishes by becoming writable; SO_ERROR then tells whether it
  // succeeded.
  const int ready = WaitReady(fd_, POLLOUT, DeadlineAfter(ActiveFtpTimeouts().connect));
  int socketError = 0;
  socklen_t size = sizeof socketError;
  if (ready <= 0 || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &socketError, &size) != 0 ||
      socketError != 0) {
    // A zero wait is a timeout; otherwise the socket's own error is preferred to errno from the
    // wait or getsockopt.
    error = ready == 0 ? LastError{ErrorCode::kTimeout, "the connection attempt timed out"}
                       : LastError{ErrorCode::kCannotConnect,
                                   ErrnoText(socketError != 0 ? socketError : errno)};
    CloseSocket(fd_);
    return false;
  }
  socklen_t localLength = sizeof local_;
  socklen_t peerLength = sizeof peer_;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local_), &localLength) != 0 ||
      getpeername(fd_, reinterpret_cast<sockaddr*>(&peer_), &peerLength) != 0) {
    error = {ErrorCode::kCannotConnect, ErrnoText(errno)};
    CloseSocket(fd_);
    return false;
  }
  return true;
}

bool ControlChannel::Send(std::string_view verb, std::string_view argument, LastError& error,
                          std::string_view traceAs) {
  if (!IsSafeArgument(argument)) {
    error = {ErrorCode::kInvalidArgument,
             "A line break or NUL character in an FTP command argument was refused"};
    return false;
  }
  if (!IsOpen()) {
    error = {ErrorCode::kInvalidState, "The connection to the FTP server is closed"};
    return false;
  }
  std::string line(verb);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  std::string traced = "> ";
  traced += verb;
  if (!argument.empty()) {
    traced += ' ';
    traced += traceAs.empty() ? argument : traceAs;
  }
  // Masking after `traceAs` is substituted covers a replacement text as well as the argument.
  MaskSecret(traced, secret_);  // a name may hold the password too
  Trace(traced);
  line += "\r\n";
  // A failed send may leave part of a line on the wire, so the channel cannot be reused and
  // closes.
  if (!SendAll(fd_, line, DeadlineAfter(ActiveFtpTimeouts().reply), error)) {
    Close();
    return false;
  }
  return true;
}

bool ControlChannel::ReadReply(Reply& reply, LastError& error) {
  return ReadReply(reply, error, DeadlineAfter(ActiveFtpTimeouts().reply));
}

bool ControlChannel::ReadReply(Reply& reply, LastError& error, Deadline deadline,
                               HostCalls* hostCalls) {
  for (;;) {
    if (!IsOpen()) {
      error = {ErrorCode::kInvalidState, "The connection to the FTP server is closed"};
      return false;
    }
    std::size_t consumed = 0;
    // Earlier recv calls may have brought more than one reply, so the buffer is parsed before any
    // wait.
    const ReplyParse parse = ParseReply(received_, reply, consumed);
    if (parse == ReplyParse::kComplete) {
      // Only the parsed reply's bytes go; the rest stay for the next call.
      received_.erase(0, consumed);
      for (std::string& line : reply.lines) {
        // The reply lines themselves are masked, so the caller never sees the secret either.
        MaskSecret(line, secret_);
        Trace("< " + line);
      }
      if (reply.code == kServiceClosing) Close();
      return true;
    }
    if (parse == ReplyParse::kMalformed) {
      error = {ErrorCode::kProtocolError, "The FTP server sent a malformed or oversized reply"};
      Close();
      return false;
    }
    const auto waitOnce = [this](Deadline until) { return WaitReady(fd_, POLLIN, until); };
    const int ready =
        hostCalls != nullptr ? hostCalls->Wait(waitOnce, deadline) : waitOnce(deadline);
    if (ready == kWaitStopped) {
      error = CancelledError();
      Close();
      return false;
    }
    if (ready == 0) {
      error = {ErrorCode::kTimeout, "The FTP server did not answer in time"};
      Close();
      return false;
    }
    char buffer[4096];
    // A failed wait skips the recv and is reported as a lost connection with the wait's errno.
    const ssize_t got = ready < 0 ? -1 : RetryOnInterrupt([&] {
      return ActiveSystemCalls().recv(fd_, buffer, sizeof buffer, 0);
    });
    // Readiness without data waits again, still bounded by the same deadline.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got <= 0) {
      error = {ErrorCode::kConnectionAborted,
               got == 0 ? "The FTP server closed the connection"
                        : "The connection to the FTP server was lost: " + ErrnoText(errno)};
      Close();
      return false;
    }
    received_.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace ul::net
