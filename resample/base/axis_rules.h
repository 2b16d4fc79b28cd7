// The rules that the colour axis tables (axis_table.cpp) and the single-channel ones
// (core/gray8_tables.cpp) share: where a centred position starts, the 8-bit weight of a
// fraction, and how the destinations before and after the source are counted.
#pragma once

#include <algorithm>
#include <cstdint>

#include "axis_table.h"

namespace viru {

// A position this little below a whole source index counts as that index when a table
// truncates it to the source pixel at or below it, so that a window meant to land on a
// pixel does not fall on the one before it by a rounding of the accumulated position.
inline constexpr double kPositionEpsilon = 1e-9;

// The first centred position, origin + step / 2 - 1/2, rounded in this order: the tables
// are bit-exact only with it.
inline double CentredStart(double origin, double step) { return ((step * 0.5) + origin) - 0.5; }

// The share of the next source pixel at distance d past a pixel: trunc(d * 255 + 0.5),
// 0 for d <= 0 (and NaN), at most 255. Inline: the tables' double paths call it for
// every destination.
inline std::uint32_t FractionWeight(double d) {
  if (!(d > 0)) return 0;
  const double weight = (d * 255.0) + 0.5;
  return weight >= 255.0 ? 255u : static_cast<std::uint32_t>(weight);
}

// The bounds of one table: the leading destinations end at the furthest end given (never
// past the table's count), the trailing ones start at the first index given.
class AxisBoundsTracker {
 public:
  explicit AxisBoundsTracker(std::uint32_t count)
      : count_(count), bounds_{0, count, {count, count}} {}
  void Leading(std::uint32_t endIndex) {
    bounds_.leadCount = std::max(bounds_.leadCount, std::min(endIndex, count_));
  }
  void Trailing(std::uint32_t i) { bounds_.trailStart = std::min(bounds_.trailStart, i); }
  // Field row i reads a source row below the source.
  void FieldRowBelow(std::uint32_t i) {
    std::uint32_t& end = bounds_.fieldRowsEnd[i % 2];
    end = std::min(end, i);
  }
  const AxisBounds& bounds() const { return bounds_; }

 private:
  std::uint32_t count_;
  AxisBounds bounds_;
};

}  // namespace viru
