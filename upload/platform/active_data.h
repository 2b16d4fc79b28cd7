// Active-mode data connections: a listener on the control connection's local address,
// announced with PORT (IPv4) or EPRT (IPv6, RFC 2428), and the server's connection back,
// accepted only from the control connection's peer host. One listener serves a whole
// session: the side that closes a TCP connection first keeps its port in TIME_WAIT for
// a minute, and the client's end of a file must come first, so a listener per transfer
// would tie up one local port per file and run out of ports on a tree of many files.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <string>

#include "internet_error.h"
#include "socket_io.h"

namespace ul::net {

// Lets the system take `bytes` more on the data socket `fd` at once, for a transfer
// that ends with them: the cap on unsent bytes is lifted and the send buffer enlarged
// as far as the system allows. The system still sends them after the socket is closed,
// however slowly the server reads.
void MakeRoomToHandOver(int fd, std::size_t bytes);

class ActiveListener {
 public:
  ActiveListener() = default;
  ActiveListener(const ActiveListener&) = delete;
  ActiveListener& operator=(const ActiveListener&) = delete;
  ~ActiveListener();

  // Listens on `local` with a port of the system's choosing.
  bool Open(const sockaddr_storage& local, LastError& error);
  bool IsOpen() const { return fd_ >= 0; }
  // Closes connections already waiting before a transfer is announced: no server
  // connects before it is told where, so they are strays or late ones of a transfer
  // that was given up, and none of them may carry the next transfer.
  void DropWaiting();
  // The command verb and argument that announce the listener.
  std::string Verb() const;
  std::string Argument() const;
  // Waits for the server's connection from `peer`'s host: the data socket, or -1 with
  // `error` set. When `control` becomes readable first (the server answered instead of
  // connecting), returns -1 with error.code kNone; a negative `control` is not watched.
  // The listener stays open for the next transfer.
  // With `hostCalls`, the host is called while it waits (kCancelled when it stops).
  int Accept(const sockaddr_storage& peer, int control, LastError& error,
             HostCalls* hostCalls = nullptr);
  void Close();

 private:
  int fd_ = -1;
  sockaddr_storage address_{};
  // The last connection of this transfer refused for coming from another host, for the
  // reason given when no other comes.
  std::string refusedFrom_;
};

}  // namespace ul::net
