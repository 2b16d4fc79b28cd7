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
  const double lastPos = static_cast<double>(last);
  if (mode == ZM_MODE_NEAREST) {
    const auto inside = [indices](std::uint32_t i, std::int64_t position) {
      indices[i] = static_cast<std::uint32_t>(FixedIndex(position));
    };
    const auto general = [&](std::uint32_t i, double e) {
      if (!(e >= 0)) {
        indices[i] = 0;
        bounds.Leading(i + 1);
      } else if (e > lastPos) {
        indices[i] = last;
        bounds.Trailing(i);
      } else {
        indices[i] = std::min(static_cast<std::uint32_t>(e + 0.000000001), last);
      }
    };
    ForEachPosition(count, CentredStart(origin, step), step, last, inside, general);
  } else {
    const auto inside = [indices, weights](std::uint32_t i, std::int64_t position) {
      indices[i] = static_cast<std::uint32_t>(FixedIndex(position));
      weights[i] = static_cast<std::uint8_t>(FixedWeight(position));
    };
    const auto general = [&](std::uint32_t i, double e) {
      if (!(e >= 0)) {
        indices[i] = 0;
        weights[i] = 0;
        bounds.Leading(i + 1);
      } else if (e >= lastPos) {
        indices[i] = last;
        weights[i] = 0;
        bounds.Trailing(i);
      } else {
        const auto k = static_cast<std::uint32_t>(e);
        indices[i] = k;
        weights[i] = static_cast<std::uint8_t>(FractionWeight(e - k));
      }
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
  const double lastPos = static_cast<double>(last);
  if (mode == ZM_MODE_FIELDS) {
    BuildRowsFields(count, srcLength, entries, offsets, unit, origin, step, bounds);
  } else if (mode == ZM_MODE_NEAREST) {
    const auto inside = [offsets, unit](std::uint32_t j, std::int64_t position) {
      offsets[j] = static_cast<SrcOffset>(FixedIndex(position)) * unit;
    };
    const auto general = [&](std::uint32_t j, double e) {
      std::uint32_t k;
      if (!(e >= 0)) {
        k = 0;
        bounds.Leading(j + 1);
      } else if (e > lastPos) {
        k = last;
        bounds.Trailing(j);
      } else {
        k = std::min(static_cast<std::uint32_t>(e + 0.000000001), last);
      }
      offsets[j] = SrcOffset{k} * unit;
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
      if (!(e >= 0)) {
        offsets[j] = 0;
        entries[j] = 0;
        bounds.Leading(j + 1);
      } else if (e >= lastPos) {
        offsets[j] = SrcOffset{last} * unit;
        entries[j] = 0;
        bounds.Trailing(j);
      } else {
        const auto k = static_cast<std::uint32_t>(e);
        offsets[j] = SrcOffset{k} * unit;
        entries[j] = FractionWeight(e - k) * 0x01010101u;
      }
    };
    ForEachPosition(count, origin, step, last, inside, general);
  }
  *out = bounds.bounds();
}

}  // namespace viru
