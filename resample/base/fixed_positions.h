// Positions of an axis in fixed point where they are exact: the tables' interior entries
// computed with integers alone, bit for bit what the double formulas give.
#pragma once

#include <cstdint>

namespace viru {

// Positions in whole 1/65536ths below 2^30 in magnitude, advanced by a step in whole
// 1/65536ths, are exact in double: every accumulating addition is exact, so the i-th
// position is the first plus i steps, and its fixed-point value gives the same source
// index and weight as the double formulas with integers alone. Truncating p + epsilon
// gives floor(p) for such a p >= 0, as p lies at least 1/65536 below the next whole
// number and the rounded sum moves it by far less; and d * 255 + 0.5 for the fraction
// d = D / 65536 is exact, so its truncation is (D * 255 + 32768) >> 16. The common
// windows (origin 0, steps such as 2, 2.5 or 0.75) take this path; the others, and
// every destination outside the interior, take the double formulas.
inline constexpr int kFixedBits = 16;
inline constexpr double kFixedScale = 65536.0;
inline constexpr std::int64_t kFixedLimit = std::int64_t{1} << (30 + kFixedBits);

struct FixedPositions {
  bool exact = false;
  std::int64_t first = 0;  // the first position, in 1/65536ths
  std::int64_t step = 0;
};

inline FixedPositions Fixed(double first, double step, std::uint32_t count) {
  const double f = first * kFixedScale, s = step * kFixedScale;
  const auto limit = static_cast<double>(kFixedLimit);
  if (!(s > 0 && s < limit && f > -limit && f < limit)) return {};
  const auto fixedFirst = static_cast<std::int64_t>(f);
  const auto fixedStep = static_cast<std::int64_t>(s);
  if (static_cast<double>(fixedFirst) != f || static_cast<double>(fixedStep) != s) return {};
  const std::int64_t room = kFixedLimit - (fixedFirst < 0 ? -fixedFirst : fixedFirst);
  std::int64_t span = 0;
  if (count > 1 &&
      (__builtin_mul_overflow(fixedStep, std::int64_t{count} - 1, &span) || span >= room))
    return {};
  return {true, fixedFirst, fixedStep};
}

// The source index and the 8-bit interior weight, trunc(d * 255 + 0.5) for the fraction d,
// of a position inside the source.
constexpr std::int64_t FixedIndex(std::int64_t position) { return position >> kFixedBits; }
constexpr std::uint32_t FixedWeight(std::int64_t position) {
  const auto fraction = static_cast<std::uint32_t>(position & ((1 << kFixedBits) - 1));
  return (fraction * 255 + (1u << (kFixedBits - 1))) >> kFixedBits;
}

// Visits the destinations in order: inside(i, fixed position) for the interior ones (a
// source index from 0 to last - 1) where the positions are exact, general(i, position)
// for every other, with the position accumulated in double as the rules have it.
template <class Inside, class General>
void ForEachPosition(std::uint32_t count, double first, double step, std::int64_t last,
                     Inside&& inside, General&& general) {
  double x = first;
  std::uint32_t i = 0;
  if (const FixedPositions fixed = Fixed(first, step, count); fixed.exact) {
    std::int64_t position = fixed.first;
    for (; i < count && position < 0; ++i, x += step, position += fixed.step) general(i, x);
    const std::int64_t end = last * (std::int64_t{1} << kFixedBits);
    if (i < count && position < end) {
      for (; i < count && position < end; ++i, position += fixed.step) inside(i, position);
      // Exact where it is used: the double accumulation would have reached this value.
      x = static_cast<double>(position) * (1.0 / kFixedScale);
    }
  }
  for (; i < count; ++i, x += step) general(i, x);
}

}  // namespace viru
