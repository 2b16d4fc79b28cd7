// The position and percent arithmetic reported to the host.
#include "player/play_position.h"

#include <gtest/gtest.h>

namespace phonora {
namespace {

struct PositionCase {
  int64_t streamTime;  // 100-ns units
  int32_t positionMs;
};

TEST(PlayPosition, StreamTimeToMilliseconds) {
  const PositionCase cases[] = {
      {12'345'678, 1234},  // truncated, not rounded
      {-1, 0},             // a stream that cannot tell its time
      {0, 0},
      {9'999, 0},
      {10'000, 1},
      {36'000'000LL * 10'000, 36'000'000},  // ten hours
      // Past 2^31 ms only the low 32 bits reach the host.
      {(int64_t{1} << 32) * 10'000 + 70'000, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayPositionMs(c.streamTime), c.positionMs) << "time " << c.streamTime;
}

struct PercentCase {
  int32_t positionMs;
  int64_t duration;  // 100-ns units
  int64_t percent;
};

TEST(PlayPosition, PercentOfDuration) {
  const PercentCase cases[] = {
      {1234, 50'000'000, 24},
      {30'000'000, 360'000'000'000LL, 83},  // 30 000 000 ms of 36 000 000 ms: no overflow
      {0, 20'000'000, 0},
      {1999, 20'000'000, 99},
      {2000, 20'000'000, 100},
      {1, 19'999, 100},  // the duration is truncated to 1 ms first
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlayPercent(c.positionMs, DurationMs(c.duration)), c.percent)
        << c.positionMs << " ms of " << c.duration;
}

}  // namespace
}  // namespace phonora
