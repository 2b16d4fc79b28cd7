// The larger integer step of a box job, which picks the kernels or the plain averager.
#pragma once

#include <cstdint>
#include <limits>

namespace viru {

// Each step truncated toward zero, saturated to the signed 32-bit range: a step whose
// integer part does not fit (or that is not a number) counts as the largest value, so it
// selects the plain averager, which takes boxes of any size. A plain conversion would be
// undefined there and could let boxes wider than 16 reach the kernels.
constexpr std::int32_t SaturatingIntegerStep(double step) {
  constexpr double kLimit = 2147483648.0;  // 2^31
  if (!(step < kLimit)) return std::numeric_limits<std::int32_t>::max();
  if (step <= -kLimit) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(step);
}

constexpr std::int32_t BoxMaxStep(double stepX, double stepY) {
  const std::int32_t x = SaturatingIntegerStep(stepX);
  const std::int32_t y = SaturatingIntegerStep(stepY);
  return x > y ? x : y;
}

}  // namespace viru
