// Division of a box sum by the box area without a divide or multiply: every box size
// from 1x1 to 16x16 has a fixed shift-and-add series that multiplies the sum by a
// truncated base-2 reciprocal of the area. The series are compile-time constants; the
// kernels evaluate them term by term on 16-bit lanes, so that a scalar and a vector
// evaluation give the same bytes. There is no multiply shortcut: each term is truncated
// on its own, and a product with the reciprocal gives a different result for most areas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace viru {

// The format pairs share every series except one box: the 12-row x 16-column box carries
// an extra term in every pair but 32-bit to 32-bit. The 14 x 8 box carries its own extra
// term in all of them.
enum class DivisionSeriesSet : std::uint8_t {
  kWithTwelveBySixteenTerm,
  kWithoutTwelveBySixteenTerm,
};

inline constexpr int kMaxBoxSide = 16;
inline constexpr int kMaxSeriesTerms = 7;

struct BoxDivisionSeries {
  std::uint8_t preShift = 0;   // 0, or 1 for areas 129-255 that are not a power of two
  std::uint8_t termCount = 0;  // 1 to 7; the first term shift is always 0
  std::array<std::uint8_t, kMaxSeriesTerms> termShifts{};  // strictly increasing
  std::uint8_t finalShift = 0;

  constexpr bool operator==(const BoxDivisionSeries&) const = default;
};

namespace detail {

constexpr int BitLength(unsigned n) {
  int length = 0;
  for (; n != 0; n >>= 1) ++length;
  return length;
}

constexpr BoxDivisionSeries SeriesOfArea(unsigned area) {
  BoxDivisionSeries series;
  const int m = BitLength(area);
  if ((area & (area - 1)) == 0) {
    // Exact: a single shift by log2 of the area.
    series.termCount = 1;
    series.finalShift = static_cast<std::uint8_t>(m - 1);
    return series;
  }
  // The reciprocal to fifteen fractional bits is 16 - m bits long; its leading bit is
  // the term 0 and every further set bit one shift deeper.
  const unsigned reciprocal = (1u << 15) / area;
  for (int bit = 15 - m; bit >= 0; --bit) {
    if ((reciprocal >> bit) & 1u) {
      series.termShifts[series.termCount++] = static_cast<std::uint8_t>(15 - m - bit);
    }
  }
  // Above 128 the sums may reach 2^15 and more: halve first so no addition wraps.
  series.preShift = area > 128 ? 1 : 0;
  series.finalShift = static_cast<std::uint8_t>(m - series.preShift);
  return series;
}

constexpr BoxDivisionSeries WithExtraTerm(BoxDivisionSeries series, std::uint8_t shift) {
  series.termShifts[series.termCount++] = shift;
  return series;
}

}  // namespace detail

// The series of the box of `height` rows by `width` columns (1 to 16 each).
constexpr BoxDivisionSeries MakeBoxDivisionSeries(int height, int width, DivisionSeriesSet set) {
  const BoxDivisionSeries series = detail::SeriesOfArea(static_cast<unsigned>(height * width));
  if (height == 14 && width == 8) return detail::WithExtraTerm(series, 9);
  if (height == 12 && width == 16 && set == DivisionSeriesSet::kWithTwelveBySixteenTerm) {
    return detail::WithExtraTerm(series, 8);
  }
  return series;
}

// Indexed [height][width]; row and column 0 stay empty (no box has a zero side here).
using BoxDivisionSeriesTable =
    std::array<std::array<BoxDivisionSeries, kMaxBoxSide + 1>, kMaxBoxSide + 1>;

template <DivisionSeriesSet kSet>
inline constexpr BoxDivisionSeriesTable kBoxDivisionSeries = [] {
  BoxDivisionSeriesTable table{};
  for (int height = 1; height <= kMaxBoxSide; ++height) {
    for (int width = 1; width <= kMaxBoxSide; ++width) {
      table[height][width] = MakeBoxDivisionSeries(height, width, kSet);
    }
  }
  return table;
}();

// The four 16-bit lanes of one pixel, one per byte position, as in one packed 64-bit
// register. Lane operations are written out lane by lane so that the lanes stay in
// registers; additions wrap and shifts are logical, as packed instructions do them.
using BoxLanes = std::array<std::uint16_t, 4>;

template <int kShift>
[[gnu::always_inline]] inline BoxLanes ShiftLanes(BoxLanes a) {
  a[0] = static_cast<std::uint16_t>(a[0] >> kShift);
  a[1] = static_cast<std::uint16_t>(a[1] >> kShift);
  a[2] = static_cast<std::uint16_t>(a[2] >> kShift);
  a[3] = static_cast<std::uint16_t>(a[3] >> kShift);
  return a;
}

[[gnu::always_inline]] inline BoxLanes AddLanes(BoxLanes a, const BoxLanes& b) {
  a[0] = static_cast<std::uint16_t>(a[0] + b[0]);
  a[1] = static_cast<std::uint16_t>(a[1] + b[1]);
  a[2] = static_cast<std::uint16_t>(a[2] + b[2]);
  a[3] = static_cast<std::uint16_t>(a[3] + b[3]);
  return a;
}

template <BoxDivisionSeries kSeries, std::size_t... kTerms>
[[gnu::always_inline]] inline BoxLanes DivideByBoxArea(BoxLanes copy,
                                                       std::index_sequence<kTerms...>) {
  copy = ShiftLanes<kSeries.preShift>(copy);
  BoxLanes accumulator = copy;
  ((copy = ShiftLanes<kSeries.termShifts[kTerms + 1] - kSeries.termShifts[kTerms]>(copy),
    accumulator = AddLanes(accumulator, copy)),
   ...);
  return ShiftLanes<kSeries.finalShift>(accumulator);
}

// Divides every lane of one pixel by the box area with the series kSeries, each term
// written out: the pre-shift, the terms added through one running copy that is shifted
// by the gap to the next term, and the final shift.
template <BoxDivisionSeries kSeries>
[[gnu::always_inline]] inline BoxLanes DivideByBoxArea(const BoxLanes& sums) {
  return DivideByBoxArea<kSeries>(sums, std::make_index_sequence<kSeries.termCount - 1>());
}

}  // namespace viru
