// What the player's callbacks received, for the playback tests. The callback type has no
// user pointer, so each log sits behind a function of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "fixture_path.h"

namespace player_test {

struct Call {
  unsigned int ms;
  long value;
  bool operator==(const Call&) const = default;
};

class CallLog {
 public:
  void Add(unsigned int ms, long value) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({ms, value});
      if (ms == 0 && value == 100) ended_ = true;
    }
    changed_.notify_all();
  }
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    ended_ = false;
  }
  // Waits for the final (0, 100); false when it has not come within `limit`.
  bool WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return ended_; });
  }
  // Waits for a report at or past `ms` before the end; false when none came.
  bool WaitForPosition(unsigned int ms, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    auto reached = [&] { return !calls_.empty() && calls_.back().ms >= ms; };
    changed_.wait_for(lock, limit, [&] { return ended_ || reached(); });
    return !ended_ && reached();
  }
  // Waits for a call past the first `count`; false when none came within `limit`. The
  // tests that check that nothing more comes use it, so that a call that does come ends
  // the wait at once.
  bool WaitForCallBeyond(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_.size() > count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  bool ended_ = false;
};

inline CallLog g_first;
inline CallLog g_second;
inline int FirstProgress(unsigned int ms, long value) {
  g_first.Add(ms, value);
  return 0;
}
inline int SecondProgress(unsigned int ms, long value) {
  g_second.Add(ms, value);
  return 0;
}

// Far beyond any fixture's length: a test that waits this long has failed anyway.
inline constexpr std::chrono::seconds kPatience{15};
// How long a test watches for a call that must not come: a play thread that was left
// running reports four times a second, and its final call comes at once.
inline constexpr std::chrono::milliseconds kQuietSpell{50};

// The shape of one whole playback: positions never decrease, percents never fall and
// stay below 100, then exactly one (0, 100), last.
inline void ExpectWellFormed(const std::vector<Call>& calls) {
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (Call{0, 100}));
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_NE(calls[i], (Call{0, 100})) << "an end before the last call, at " << i;
    EXPECT_GE(calls[i].value, 0);
    EXPECT_LT(calls[i].value, 100);
    if (i > 0) {
      EXPECT_GE(calls[i].ms, calls[i - 1].ms) << "position fell at call " << i;
      EXPECT_GE(calls[i].value, calls[i - 1].value) << "percent fell at call " << i;
    }
  }
}

}  // namespace player_test
