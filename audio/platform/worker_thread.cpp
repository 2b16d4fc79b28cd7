/*
 * Starts worker threads that mark themselves as such, tracks per thread how deeply host callbacks
 * nest, and lets tests make one chosen later thread start fail; an injected failure or a
 * std::system_error from thread creation becomes a false return.
 */
#include "platform/worker_thread.h"

#include <atomic>
#include <system_error>

namespace phonora {
namespace {

// Starts still allowed before the injected failure; any negative value means no start fails.
std::atomic<int> g_startsBeforeFailure{-1};
thread_local bool t_onWorkerThread = false;
thread_local int t_hostCalls = 0;

// The compare-exchange loop lets concurrent starts each take one step of the count: the start that
// finds 0 stores -1 and fails, so exactly one start fails and later starts find a negative count.
bool InjectedFailure() {
  int left = g_startsBeforeFailure.load();
  while (left >= 0) {
    if (g_startsBeforeFailure.compare_exchange_weak(left, left - 1)) return left == 0;
  }
  return false;
}

}  // namespace

bool StartWorkerThread(std::thread* thread, std::function<void()> body) {
  if (InjectedFailure()) return false;
  try {
    *thread = std::thread([body = std::move(body)] {
      // Set before the body runs, so OnWorkerThread is true for the whole body.
      t_onWorkerThread = true;
      body();
    });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool OnWorkerThread() { return t_onWorkerThread; }

// A counter rather than a flag, so nested scopes keep InHostCallback true until the outermost one
// ends.
HostCallScope::HostCallScope() { ++t_hostCalls; }
HostCallScope::~HostCallScope() { --t_hostCalls; }
bool InHostCallback() { return t_hostCalls > 0; }

void FailThreadStartAfterForTesting(int starts) { g_startsBeforeFailure.store(starts); }

}  // namespace phonora
