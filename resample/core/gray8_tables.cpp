#include "gray8_tables.h"

#include <algorithm>

#include "axis_rules.h"
#include "fixed_positions.h"
#include "viru.h"

namespace viru {
namespace {

// The positions below are tested with !(e >= 0) rather than e < 0 so that a NaN
// position counts as lying before the source; infinite ones fall on either edge. Only
// positions inside [0, last) reach a truncation, so every index fits.

// Where no fixed-point position applies, destination i of a nearest table: the source
// index at position e (a position just below a whole index counts as that index),
// clamped to 0..last, and the destinations before and after the source.
std::uint32_t NearestAt(std::uint32_t i, double e, std::uint32_t last, AxisBoundsTracker& bounds) {
  if (!(e >= 0)) {
    bounds.Leading(i + 1);
    return 0;
  }
  if (e > static_cast<double>(last)) {
    bounds.Trailing(i);
    return last;
  }
  return std::min(static_cast<std::uint32_t>(e + kPositionEpsilon), last);
}

// The same for a bilinear table: the source index at or below e and the share of the
// next one; at or past the last source index that index alone.
struct BilinearPlace {
  std::uint32_t index, weight;
};
BilinearPlace BilinearAt(std::uint32_t i, double e, std::uint32_t last, AxisBoundsTracker& bounds) {
  if (!(e >= 0)) {
    bounds.Leading(i + 1);
    return {0, 0};
  }
  if (e >= static_cast<double>(last)) {
    bounds.Trailing(i);
    return {last, 0};
  }
  const auto k = static_cast<std::uint32_t>(e);
  return {k, FractionWeight(e - k)};
}

void BuildRowsFields(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
                     SrcOffset* offsets, std::uint64_t unit, double origin, double step,
                     AxisBoundsTracker& bounds) {
  const std::uint32_t lastRow = srcLength - 1;
  const std::int64_t lastPair = std::int64_t{srcLength / 2} - 1;
  const auto row = [&](std::int64_t index) {
    return static_cast<SrcOffset>(std::clamp<std::int64_t>(index, 0, lastRow)) * unit;
  };
  const std::uint32_t pairs = count / 2 + count % 2;
  double h = CentredStart(origin, step);
  for (std::uint32_t pair = 0; pair < pairs; ++pair, h += step) {
    const std::uint32_t j = 2 * pair;
    std::int64_t k;
    std::uint32_t weight = 0;
    if (!(h >= 0)) {
      bounds.Leading(j + 2);
      k = 0;
    } else if (h >= static_cast<double>(lastPair)) {
      bounds.Trailing(j);
      k = lastPair;
    } else {
      k = static_cast<std::int64_t>(h);
      weight = FractionWeight(h - static_cast<double>(k));
    }
    offsets[j] = row(2 * k);
    entries[j] = weight * 0x01010101u;
    if (j + 1 < count) {
      offsets[j + 1] = row(2 * k + 1);
      entries[j + 1] = weight * 0x01010101u;
    }
  }
}

}  // namespace

// Where the positions are exact in fixed point (ForEachPosition), the interior entries are
// computed with integers alone: the same indices and weights as the double rules below.
void BuildColumnTable8(std::uint32_t count, std::uint32_t srcLength, std::uint8_t* weights,
                       std::uint32_t* indices, double origin, double step, AxisBounds* out,
                       int mode) {
  AxisBoundsTracker bounds(count);
  const std::uint32_t last = srcLength - 1;
  if (mode == ZM_MODE_NEAREST) {
    const auto inside = [indices](std::uint32_t i, std::int64_t position) {
      indices[i] = static_cast<std::uint32_t>(FixedIndex(position));
    };
    const auto general = [&](std::uint32_t i, double e) {
      indices[i] = NearestAt(i, e, last, bounds);
    };
    ForEachPosition(count, CentredStart(origin, step), step, last, inside, general);
  } else {
    const auto inside = [indices, weights](std::uint32_t i, std::int64_t position) {
      indices[i] = static_cast<std::uint32_t>(FixedIndex(position));
      weights[i] = static_cast<std::uint8_t>(FixedWeight(position));
    };
    const auto general = [&](std::uint32_t i, double e) {
      const BilinearPlace place = BilinearAt(i, e, last, bounds);
      indices[i] = place.index;
      weights[i] = static_cast<std::uint8_t>(place.weight);
    };
    ForEachPosition(count, CentredStart(origin, step), step, last, inside, general);
  }
  *out = bounds.bounds();
}

void BuildRowTable8(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
                    SrcOffset* offsets, std::uint64_t unit, double origin, double step,
                    AxisBounds* out, int mode) {
  AxisBoundsTracker bounds(count);
  const std::uint32_t last = srcLength - 1;
  if (mode == ZM_MODE_FIELDS) {
    BuildRowsFields(count, srcLength, entries, offsets, unit, origin, step, bounds);
  } else if (mode == ZM_MODE_NEAREST) {
    const auto inside = [offsets, unit](std::uint32_t j, std::int64_t position) {
      offsets[j] = static_cast<SrcOffset>(FixedIndex(position)) * unit;
    };
    const auto general = [&](std::uint32_t j, double e) {
      offsets[j] = SrcOffset{NearestAt(j, e, last, bounds)} * unit;
    };
    ForEachPosition(count, CentredStart(origin, step), step, last, inside, general);
  } else {
    // Bilinear rows start at the origin itself, without the half-step shift of the
    // columns.
    const auto inside = [offsets, entries, unit](std::uint32_t j, std::int64_t position) {
      offsets[j] = static_cast<SrcOffset>(FixedIndex(position)) * unit;
      entries[j] = FixedWeight(position) * 0x01010101u;
    };
    const auto general = [&](std::uint32_t j, double e) {
      const BilinearPlace place = BilinearAt(j, e, last, bounds);
      offsets[j] = SrcOffset{place.index} * unit;
      entries[j] = place.weight * 0x01010101u;
    };
    ForEachPosition(count, origin, step, last, inside, general);
  }
  *out = bounds.bounds();
}

}  // namespace viru
