// Settings of the FTP layer that the library does not export: the timeouts (tests
// shorten them) and a trace sink that receives every state change, command and reply
// (tests read the transcript; the library itself writes no log). The password is
// masked before any line reaches the sink.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ul::net {

struct FtpTimeouts {
  std::chrono::milliseconds connect{20000};       // TCP connect to the server
  std::chrono::milliseconds reply{60000};         // each reply on the control connection
  std::chrono::milliseconds dataAccept{20000};    // the server connecting back (active mode)
  std::chrono::milliseconds dataTransfer{60000};  // each wait for a data send or receive
  // A listing's whole transfer: a server that trickles one just above the transfer
  // floor would otherwise hold the call for hours.
  std::chrono::milliseconds listing{120000};
  // What a transfer that the host stopped may still take, from the stop on: handing the
  // bytes it let through to the system, the server's final reply and the goodbye. The
  // host asked to stop, so no wait may hold it for a reply timeout.
  std::chrono::milliseconds stop{1500};
  // How often the host is called while the client waits on the server once logged in
  // (a reply, the server's data connection, a listing, a send that waits for room, a
  // transfer's final reply).
  std::chrono::milliseconds waitCall{1000};
  // Once dataTransfer has passed since a transfer began, it must have moved at least
  // this many bytes per second on average (a trickling peer must not hold it for ever;
  // any real link is far faster).
  std::uint64_t minimumTransferRate = 1024;
};

// Process-wide; change only while no upload runs.
FtpTimeouts& ActiveFtpTimeouts();

using FtpTraceSink = std::function<void(std::string_view line)>;
// An empty sink turns tracing off (the default).
void SetFtpTraceSink(FtpTraceSink sink);
void Trace(std::string_view line);

}  // namespace ul::net
