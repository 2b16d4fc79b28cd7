// The line-protocol engine under the FTP client: one TCP control connection, commands
// sent as whole lines, replies assembled by ParseReply, every wait bounded by the
// timeouts of FtpTimeouts. It knows nothing of FTP commands beyond reply codes; a 421
// (service closing) may arrive as the answer to anything and closes the channel here,
// in one place.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ftp_reply.h"
#include "internet_error.h"
#include "socket_io.h"

namespace ul::net {

// True when the text can go on a command line: no CR, LF or NUL.
bool IsSafeArgument(std::string_view argument);

class ControlChannel {
 public:
  ControlChannel() = default;
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;
  ~ControlChannel();

  bool Connect(const std::string& host, std::uint16_t port, LastError& error);
  // Sends "VERB argument" (or "VERB"). `traceAs` replaces the argument in the trace.
  bool Send(std::string_view verb, std::string_view argument, LastError& error,
            std::string_view traceAs = {});
  // Reads one reply; the whole wait, however the bytes trickle in, ends at `deadline`.
  // With `hostCalls`, the host is called while it waits; when it asks to stop, the
  // channel closes (a reply would still be owed) and the error is kCancelled.
  bool ReadReply(Reply& reply, LastError& error, Deadline deadline, HostCalls* hostCalls = nullptr);
  bool ReadReply(Reply& reply, LastError& error);
  // A text (the password) that is masked in every reply before it is traced or kept.
  void SetSecret(std::string secret) { secret_ = std::move(secret); }
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Bytes already received beyond the last reply (a reply may follow at once).
  bool HasPendingInput() const { return !received_.empty(); }
  const sockaddr_storage& LocalAddress() const { return local_; }
  const sockaddr_storage& PeerAddress() const { return peer_; }

 private:
  bool ConnectTo(const sockaddr* address, socklen_t length, LastError& error);

  int fd_ = -1;
  std::string received_;
  std::string secret_;
  sockaddr_storage local_{};
  sockaddr_storage peer_{};
};

}  // namespace ul::net
