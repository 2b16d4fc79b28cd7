// Axis-table builder. Positions are accumulated by one rounded double addition per
// destination and never recomputed from the origin: the tables are bit-exact only with
// that order of operations (the library is built with -ffp-contract=off for it).
#include "axis_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "axis_rules.h"
#include "fixed_positions.h"
#include "viru.h"

namespace viru {
namespace {

constexpr std::int64_t kIndexLimit = std::int64_t{1} << 62;

// Truncation toward zero that is defined for every double: values beyond the index range
// saturate, and NaN counts as lying before the source.
std::int64_t Truncate(double x) {
  if (std::isnan(x)) return -kIndexLimit;
  if (x >= static_cast<double>(kIndexLimit)) return kIndexLimit;
  if (x <= -static_cast<double>(kIndexLimit)) return -kIndexLimit;
  return static_cast<std::int64_t>(x);
}

std::int64_t SourceIndex(double position) { return Truncate(position + kPositionEpsilon); }

// An 8-bit weight. For finite positive steps the formulas already stay in 0..255; the
// clamp only gives degenerate windows a defined value.
std::uint32_t Weight(double x) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(Truncate(x), 0, 255));
}
std::uint32_t Repeated(std::uint32_t weight) { return weight * 0x01010101u; }

constexpr std::uint32_t kOutsideBox = 0x00FF0000;  // box size 0, edge weight 255
constexpr std::uint32_t kMaxBoxField = 0xFFFF;

// Edge weight of a box that leaves the source at its trailing end (replaced by 255 when
// the formula leaves 0..255).
std::uint32_t TrailingEdgeWeight(double srcLength, double p, double step) {
  const std::int64_t b = Truncate(255.0 - (((srcLength - p) * (255.0 / step)) + 0.5));
  return (b < 0 || b > 255) ? 255u : static_cast<std::uint32_t>(b);
}

std::uint32_t LeadingEdgeWeight(double p, double step) {
  return 255u - Weight(((255.0 / step) * (p + step)) + 0.5);
}

// Mode-4 entry: the box size in bits 0-15 (saturated: a larger box cannot be expressed
// beside its edge weight) and the edge weight in bits 16-31.
std::uint32_t EdgeBoxEntry(std::int64_t size, std::uint32_t edgeWeight) {
  return (edgeWeight << 16) |
         static_cast<std::uint32_t>(std::min<std::int64_t>(size, kMaxBoxField));
}

// Shared state of one table: where offsets go and the lead/trail classification.
class TableWriter {
 public:
  TableWriter(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
              SrcOffset* offsets, std::uint64_t unit)
      : last_(std::int64_t{srcLength} - 1), entries_(entries), offsets_(offsets), unit_(unit),
        bounds_(count) {}

  std::int64_t last() const { return last_; }
  const AxisBounds& bounds() const { return bounds_.bounds(); }

  // Clamps the index into the source before it becomes an offset, so that no window,
  // however degenerate, can point outside the source.
  void Offset(std::uint32_t i, std::int64_t index) {
    offsets_[i] = static_cast<SrcOffset>(
                      std::clamp<std::int64_t>(index, 0, std::max<std::int64_t>(last_, 0))) *
                  unit_;
  }
  void Entry(std::uint32_t i, std::uint32_t entry) { entries_[i] = entry; }
  // Where interior destinations are written directly.
  std::uint32_t* entries() const { return entries_; }
  SrcOffset* offsets() const { return offsets_; }
  std::uint64_t unit() const { return unit_; }
  void Set(std::uint32_t i, std::int64_t index, std::uint32_t entry) {
    Offset(i, index);
    Entry(i, entry);
  }

  void Leading(std::uint32_t endIndex) { bounds_.Leading(endIndex); }
  void Trailing(std::uint32_t i) { bounds_.Trailing(i); }
  void FieldRowBelow(std::uint32_t i) { bounds_.FieldRowBelow(i); }

 private:
  std::int64_t last_;
  std::uint32_t* entries_;
  SrcOffset* offsets_;
  std::uint64_t unit_;
  AxisBoundsTracker bounds_;
};

void BuildNearest(TableWriter& w, std::uint32_t count, double origin, double step) {
  SrcOffset* const offsets = w.offsets();
  const std::uint64_t unit = w.unit();
  const auto inside = [offsets, unit](std::uint32_t i, std::int64_t position) {
    // Nearest tables have no entries.
    offsets[i] = static_cast<SrcOffset>(FixedIndex(position)) * unit;
  };
  const auto general = [&](std::uint32_t i, double c) {
    const std::int64_t k = SourceIndex(c);
    if (k < 0) {
      w.Leading(i + 1);
      w.Offset(i, 0);
    } else if (k < w.last()) {
      w.Offset(i, k);
    } else {
      w.Trailing(i);
      w.Offset(i, w.last());
    }
  };
  ForEachPosition(count, (step * 0.5) + origin, step, w.last(), inside, general);
}

// Interior weight: the share of the next source pixel at distance d past pixel k.
std::uint32_t InteriorWeight(double e, std::int64_t k) {
  return Repeated(FractionWeight(e - static_cast<double>(k)));
}

void BuildBilinear(TableWriter& w, std::uint32_t count, double origin, double step,
                   bool fadeToBackground) {
  const double last = static_cast<double>(w.last());
  SrcOffset* const offsets = w.offsets();
  std::uint32_t* const entries = w.entries();
  const std::uint64_t unit = w.unit();
  const auto inside = [offsets, entries, unit](std::uint32_t i, std::int64_t position) {
    offsets[i] = static_cast<SrcOffset>(FixedIndex(position)) * unit;
    entries[i] = Repeated(FixedWeight(position));
  };
  const auto general = [&](std::uint32_t i, double e) {
    if (e < -step) {
      w.Leading(i + 1);
      w.Set(i, 0, 0);
    } else if (e > last + step) {
      w.Trailing(i);
      w.Set(i, w.last(), fadeToBackground ? 0u : 0xFFFFFFFFu);
    } else if (fadeToBackground && e < 0) {
      w.Leading(i + 1);
      w.Set(i, 0, Repeated(Weight((((e + step) / step) * 255.0) + 0.5)));
    } else if (const std::int64_t k = SourceIndex(e); k < 0) {
      // Reached in mode 1 for positions below -1, and in mode 2 only by a NaN position.
      w.Leading(i + 1);
      w.Set(i, 0, 0);
    } else if (k >= w.last()) {
      w.Trailing(i);
      w.Set(i, w.last(),
            fadeToBackground ? Repeated(255u - Weight((((e - last) / step) * 255.0) + 0.5))
                             : 0xFFFFFFFFu);
    } else {
      w.Set(i, k, InteriorWeight(e, k));
    }
  };
  ForEachPosition(count, CentredStart(origin, step), step, w.last(), inside, general);
}

void BuildBox(TableWriter& w, std::uint32_t count, std::uint32_t srcLength, double origin,
              double step, bool edgeWeights) {
  double p = origin;
  for (std::uint32_t i = 0; i < count; ++i, p += step) {
    const std::int64_t s = SourceIndex(p);
    const std::int64_t t = SourceIndex(p + step);
    if (t <= 0) {
      w.Leading(i + 1);
      w.Set(i, 0, edgeWeights ? kOutsideBox : 0u);
    } else if (s > w.last()) {
      w.Trailing(i);
      w.Set(i, w.last(), edgeWeights ? kOutsideBox : 0u);
    } else if (s < 0) {
      w.Leading(i + 1);
      const std::int64_t size = std::min<std::int64_t>(t, srcLength);
      w.Set(i, 0,
            edgeWeights ? EdgeBoxEntry(size, LeadingEdgeWeight(p, step))
                        : static_cast<std::uint32_t>(size));
    } else if (t > w.last()) {
      w.Trailing(i);
      const std::int64_t size = std::int64_t{srcLength} - s;
      w.Set(i, s,
            edgeWeights ? EdgeBoxEntry(size, TrailingEdgeWeight(srcLength, p, step))
                        : static_cast<std::uint32_t>(size));
    } else {
      const std::int64_t size = t - s;
      w.Set(i, s, edgeWeights ? EdgeBoxEntry(size, 0) : static_cast<std::uint32_t>(size));
    }
  }
}

// Field pairs: destination rows 2p and 2p + 1 read source rows 2k and 2k + 1 with one
// shared weight. With an odd count the last row is filled as the even row of a pair.
// A trailing pair still lies inside the picture where the source pair at or above its
// position exists: an odd source height leaves an even row after the last whole pair,
// and an odd count a last pair of one row, whose position a whole-picture call puts
// half a pair past the last whole pair. The bounds say which rows those are.
void BuildFields(TableWriter& w, std::uint32_t count, std::uint32_t srcLength, double origin,
                 double step) {
  const std::uint32_t pairs = count / 2 + count % 2;
  const std::int64_t lastPair = std::int64_t{srcLength / 2} - 1;
  const double lastPairPos = static_cast<double>(lastPair);
  // Source pairs k below these have an even row (2k) or an odd row (2k + 1).
  const std::int64_t evenRowPairs = (std::int64_t{srcLength} + 1) / 2;
  const std::int64_t oddRowPairs = std::int64_t{srcLength} / 2;
  double e = CentredStart(origin, step);
  for (std::uint32_t pair = 0; pair < pairs; ++pair, e += step) {
    const std::uint32_t j = 2 * pair;
    const std::int64_t above = SourceIndex(e);
    if (above >= evenRowPairs) w.FieldRowBelow(j);
    if (above >= oddRowPairs && j + 1 < count) w.FieldRowBelow(j + 1);
    std::int64_t k = above;
    std::uint32_t entry;
    if (e < -step) {
      w.Leading(j + 2);
      k = 0;
      entry = 0;
    } else if (e > lastPairPos + step) {
      w.Trailing(j);
      k = lastPair;
      entry = 0xFFFFFFFFu;
    } else if (k < 0) {
      w.Leading(j + 2);
      k = 0;
      entry = Repeated(Weight((((e + step) / step) * 255.0) + 0.5));
    } else if (k >= lastPair) {
      w.Trailing(j);
      entry = Repeated(Weight((((e - static_cast<double>(lastPair)) / step) * 255.0) + 0.5));
      k = lastPair;
    } else {
      entry = InteriorWeight(e, k);
    }
    w.Set(j, 2 * k, entry);
    if (j + 1 < count) w.Set(j + 1, 2 * k + 1, entry);
  }
}

void BuildBoxCentred(TableWriter& w, std::uint32_t count, std::uint32_t srcLength, double origin,
                     double step) {
  const double a = (step * 0.5) - 1.5;
  double p = origin;
  for (std::uint32_t i = 0; i < count; ++i, p += step) {
    const std::int64_t k = SourceIndex(p);
    if (k < 0 && p + step < 1e-12) {
      w.Leading(i + 1);
      w.Set(i, 0, kOutsideBox);
    } else if (k < 0) {
      w.Leading(i + 1);
      w.Set(i, 0, (LeadingEdgeWeight(p, step) << 16) + 1);
    } else if (k < std::int64_t{srcLength} - 2) {
      const std::int64_t v = Truncate((((a + p) - static_cast<double>(k)) * 255.0) / (step * 6.0));
      w.Set(i, k,
            static_cast<std::uint32_t>(
                static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX))));
    } else if (k > w.last()) {
      w.Trailing(i);
      w.Set(i, w.last(), kOutsideBox);
    } else {
      w.Trailing(i);
      const auto size = static_cast<std::uint32_t>(std::int64_t{srcLength} - k);
      const bool inside = p + step < static_cast<double>(srcLength);
      w.Set(i, k, inside ? size : size + (TrailingEdgeWeight(srcLength, p, step) << 16));
    }
  }
}

}  // namespace

void BuildAxisTable(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
                    SrcOffset* offsets, std::uint64_t unit, double origin, double step,
                    AxisBounds* bounds, int mode) {
  if (mode < ZM_MODE_NEAREST || mode > kModeBoxCentred) return;
  TableWriter writer(count, srcLength, entries, offsets, unit);
  switch (mode) {
    case ZM_MODE_NEAREST: BuildNearest(writer, count, origin, step); break;
    case ZM_MODE_BILINEAR:
    case ZM_MODE_BILINEAR_BG:
      BuildBilinear(writer, count, origin, step, mode == ZM_MODE_BILINEAR_BG);
      break;
    case ZM_MODE_BOX:
    case ZM_MODE_BOX_BG:
      BuildBox(writer, count, srcLength, origin, step, mode == ZM_MODE_BOX_BG);
      break;
    case ZM_MODE_FIELDS: BuildFields(writer, count, srcLength, origin, step); break;
    case kModeBoxCentred: BuildBoxCentred(writer, count, srcLength, origin, step); break;
  }
  *bounds = writer.bounds();
}

}  // namespace viru
