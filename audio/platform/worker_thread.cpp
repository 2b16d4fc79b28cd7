#include "platform/worker_thread.h"

#include <atomic>
#include <system_error>

namespace phonora {
namespace {

std::atomic<int> g_startsBeforeFailure{-1};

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
    *thread = std::thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void FailThreadStartAfterForTesting(int starts) { g_startsBeforeFailure.store(starts); }

}  // namespace phonora
