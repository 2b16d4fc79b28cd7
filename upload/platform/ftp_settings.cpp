/*
 * Keeps the timeouts in one static and guards the trace sink with one mutex.
 */
#include "ftp_settings.h"

#include <mutex>
#include <string>

namespace ul::net {

namespace {

std::mutex g_traceMutex;
FtpTraceSink g_traceSink;

}  // namespace

FtpTimeouts& ActiveFtpTimeouts() {
  static FtpTimeouts timeouts;
  return timeouts;
}

void SetFtpTraceSink(FtpTraceSink sink) {
  std::lock_guard lock(g_traceMutex);
  g_traceSink = std::move(sink);
}

void Trace(std::string_view line) {
  std::lock_guard lock(g_traceMutex);
  // The sink runs holding the lock, so it must not trace or replace the sink itself.
  if (g_traceSink) g_traceSink(line);
}

}  // namespace ul::net
