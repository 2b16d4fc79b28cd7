// A manual-reset event for asking the play thread to stop.
//
// Contract: any thread may call any member at any time; Set and Reset take effect for every
// later IsSet and wake every WaitFor in progress. The event is not copyable and must outlive
// every thread that uses it. `mutex_` guards `set_`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace phonora {

class StopEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }

  void Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }

  bool IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

  // Waits until the event is set or `timeout` has passed; true when it is set.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace phonora
