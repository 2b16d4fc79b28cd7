// The plain box averagers that every box head of the 24/32-bit format pairs shares: one
// for boxes of any size, one that blends partly covered edge cells toward a background
// by the edge weights of the box-mode axis tables. Plain scalar code on pixels of 3 or 4
// bytes; only bytes 0-2 (B, G, R) of a pixel are read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"

namespace viru {

// Averages `count` boxes into destination pixels `dstStep` bytes apart. Box i is
// `height` rows (`srcStride` apart) of widths[i] pixels (`srcStep` apart) starting at
// srcRow + offsets[i]; each channel gets the floor of its mean. A box width of 0, or a
// height of 0 or less, leaves the pixel untouched. Sums and the pixel count are 64-bit,
// so no box size overflows.
void BoxAverageRow(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                   const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                   std::int32_t height, std::int32_t dstStep, std::int32_t srcStep);

// Averages like BoxAverageRow, with box widths in the low 16 bits of entries[i] and the
// box height in the low 16 bits of rowEntry, and blends each mean with the background
// by the coverage weight a = ((255 - column edge weight) * (255 - row edge weight)) >> 8:
// floor((floor(sum * a / N) + background * (255 - a)) / 255). An empty box takes the
// background. maxStep is accepted for the callers' uniform argument list and not read.
void BoxAverageRowEdge(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                       const std::uint32_t* entries, std::uint32_t count, std::size_t srcStride,
                       std::uint32_t rowEntry, std::int32_t maxStep, std::int32_t dstStep,
                       std::int32_t srcStep, const unsigned char* background);

}  // namespace viru
