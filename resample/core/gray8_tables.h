// Axis tables of the single-channel 8-bit driver. They place positions differently from
// BuildAxisTable: columns are sampled at origin + (i + 0.5) * step - 0.5 in every mode
// (so the nearest column is the left pixel of the bilinear pair, not the pixel under the
// centre), bilinear rows at origin + j * step, and field rows in units of row pairs.
// Positions are accumulated, one rounded double addition per destination.
#pragma once

#include <cstdint>

#include "axis_table.h"

namespace viru {

// Column table: indices[i] is the source column of destination column i; weights[i] the
// share of its right neighbour (not written in mode 0). Every mode but 0 is bilinear.
void BuildColumnTable8(std::uint32_t count, std::uint32_t srcLength, std::uint8_t* weights,
                       std::uint32_t* indices, double origin, double step, AxisBounds* bounds,
                       int mode);

// Row table: offsets[j] is the byte offset of the source row of destination row j,
// entries[j] the share of the row below, repeated in all four bytes (not written in mode
// 0). Mode 5 takes the rows in field pairs; every other mode but 0 is bilinear. With an
// odd count in mode 5 the last row is filled as the even row of one more pair, so no
// entry is left unwritten.
void BuildRowTable8(std::uint32_t count, std::uint32_t srcLength, std::uint32_t* entries,
                    SrcOffset* offsets, std::uint64_t unit, double origin, double step,
                    AxisBounds* bounds, int mode);

}  // namespace viru
