// The arithmetic of the play position reported to the host, kept apart so that its
// rounding and range can be checked on their own.
#pragma once

#include <cstdint>

namespace phonora {

// A stream time in 100-ns units as whole milliseconds, truncated toward zero; the host
// receives the low 32 bits. A stream that cannot report its time gives -1, which is 0 ms.
inline int32_t PlayPositionMs(int64_t streamTime) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(streamTime / 10000)));
}

// A duration in 100-ns units as whole milliseconds, truncated toward zero.
inline int64_t DurationMs(int64_t duration) { return duration / 10000; }

// The position as a percentage of the duration, truncated; computed in 64 bits so that
// long files do not overflow. The caller makes sure that durationMs is positive.
inline int64_t PlayPercent(int32_t positionMs, int64_t durationMs) {
  return static_cast<int64_t>(positionMs) * 100 / durationMs;
}

}  // namespace phonora
