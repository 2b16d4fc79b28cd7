// Axis tables: for every destination column (or row) the source byte offset to read and
// a weight or box size, plus the destinations that lie before and after the source.
// All floating-point work of a resampling call happens here; kernels use integers only.
#pragma once

#include <cstdint>

namespace viru {

// Byte offsets into the source are 64-bit so that large pictures cannot wrap them.
using SrcOffset = std::uint64_t;

struct AxisBounds {
  std::uint32_t leadCount;   // destinations before the source
  std::uint32_t trailStart;  // first destination of the trailing edge region
  // ZM_MODE_FIELDS rows of BuildAxisTable alone (count otherwise): for the even and for
  // the odd destination rows, the first one whose source row lies below the source
  // (count where none does). The source row of a destination row of pair p is row 2k of
  // the source (2k + 1 for an odd row), k the source pair at or above the pair's position.
  std::uint32_t fieldRowsEnd[2];
};

// Fills count entries and offsets for one axis. unit is the source pixel size (columns)
// or the source stride (rows). A mode outside 0-6 writes nothing and leaves *bounds as
// it was. Every offset written lies within the first srcLength source indices.
void BuildAxisTable(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
                    SrcOffset* offsets, std::uint64_t unit, double origin, double step,
                    AxisBounds* bounds, int mode);

// Unnamed mode 6: tables of a rule of their own, drawn like ZM_MODE_BILINEAR.
inline constexpr int kModeBoxCentred = 6;

}  // namespace viru
