// Starting worker threads without exceptions: a thread that cannot be created is a
// result, not an exception, so callers can report it.
#pragma once

#include <functional>
#include <thread>

namespace phonora {

// Starts `body` on a new thread in *thread; false when the system refuses a thread.
bool StartWorkerThread(std::thread* thread, std::function<void()> body);

// Whether the calling thread is one of the library's worker threads (the threads that
// run the host's callbacks among them).
bool OnWorkerThread();

// While one lives, the calling thread runs a host callback: the exports a callback must
// not call are refused there, on whatever thread the call came (a recording's last call
// may run on the host's own thread, inside PN_StopRecord).
class HostCallScope {
 public:
  HostCallScope();
  ~HostCallScope();
  HostCallScope(const HostCallScope&) = delete;
  HostCallScope& operator=(const HostCallScope&) = delete;
};
bool InHostCallback();

// Tests: the thread start after `starts` more successful ones fails (-1: none fails).
void FailThreadStartAfterForTesting(int starts);

}  // namespace phonora
