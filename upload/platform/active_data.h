// Active-mode data connections: a listener on the control connection's local address,
// announced with PORT (IPv4) or EPRT (IPv6, RFC 2428), and the server's connection back,
// accepted only from the control connection's peer host.
#pragma once

#include <sys/socket.h>

#include <string>

#include "internet_error.h"

namespace ul::net {

class ActiveListener {
 public:
  ActiveListener() = default;
  ActiveListener(const ActiveListener&) = delete;
  ActiveListener& operator=(const ActiveListener&) = delete;
  ~ActiveListener();

  // Listens on `local` with a port of the system's choosing.
  bool Open(const sockaddr_storage& local, LastError& error);
  // The command verb and argument that announce the listener.
  std::string Verb() const;
  std::string Argument() const;
  // Waits for the server's connection from `peer`'s host: the data socket, or -1 with
  // `error` set. When `control` becomes readable first (the server answered instead of
  // connecting), returns -1 with error.code kNone; a negative `control` is not watched.
  int Accept(const sockaddr_storage& peer, int control, LastError& error);
  void Close();

 private:
  int fd_ = -1;
  sockaddr_storage address_{};
};

}  // namespace ul::net
