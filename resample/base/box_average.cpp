/*
 * Turns rectangles of source pixels into single destination pixels, one row of destinations per
 * call. SumBox adds up bytes 0-2 over one box in 64-bit sums, walking rows by srcStride and pixels
 * by srcStep. BoxAverageRow divides these sums by the pixel count. BoxAverageRowEdge first unpacks
 * each box's size and edge weight from the packed 16/16-bit table entries. It then mixes each mean
 * with the background by a coverage that combines the column and row weights.
 */
#include "box_average.h"

#include <array>

namespace viru {
namespace {

using ChannelSums = std::array<std::uint64_t, 3>;

// Sums bytes 0-2 over a box of `height` rows by `width` pixels.
ChannelSums SumBox(const unsigned char* origin, std::uint64_t width, std::uint64_t height,
                   std::size_t srcStride, std::int32_t srcStep) {
  ChannelSums sums{};
  for (std::uint64_t row = 0; row < height; ++row) {
    // Each row restarts from origin, so both strides are byte distances and may differ from the
    // pixel size.
    const unsigned char* pixel = origin + row * srcStride;
    for (std::uint64_t column = 0; column < width; ++column, pixel += srcStep) {
      sums[0] += pixel[0];
      sums[1] += pixel[1];
      sums[2] += pixel[2];
    }
  }
  return sums;
}

}  // namespace

void BoxAverageRow(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                   const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                   std::int32_t height, std::int32_t dstStep, std::int32_t srcStep) {
  for (std::uint32_t i = 0; i < count; ++i, dst += dstStep) {
    const std::uint64_t width = widths[i];
    // Skipping here keeps the pixel count below nonzero before the division, and the destination
    // pointer still advances.
    if (width == 0 || height <= 0) continue;
    const std::uint64_t rows = static_cast<std::uint64_t>(height);
    const ChannelSums sums = SumBox(srcRow + offsets[i], width, rows, srcStride, srcStep);
    const std::uint64_t pixels = width * rows;
    for (int channel = 0; channel < 3; ++channel) {
      // Integer division floors: sums {10, 7, 4} over 4 pixels give 2, 1, 1.
      dst[channel] = static_cast<unsigned char>(sums[channel] / pixels);
    }
  }
}

void BoxAverageRowEdge(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                       const std::uint32_t* entries, std::uint32_t count, std::size_t srcStride,
                       std::uint32_t rowEntry, std::int32_t /*maxStep*/, std::int32_t dstStep,
                       std::int32_t srcStep, const unsigned char* background) {
  if (count == 0) return;
  const std::uint64_t height = rowEntry & 0xFFFFu;
  // Bits 16-31 hold the row's edge weight, so a weight of 0 leaves rowWeight at 255.
  const std::uint32_t rowWeight = 255u - (rowEntry >> 16);
  for (std::uint32_t i = 0; i < count; ++i, dst += dstStep) {
    const std::uint32_t entry = entries[i];
    const std::uint64_t width = entry & 0xFFFFu;
    // Even a fully covered cell keeps 1/255 of the background: (255 * 255) >> 8 = 254.
    const std::uint32_t coverage = ((255u - (entry >> 16)) * rowWeight) >> 8;
    const std::uint64_t pixels = width * height;
    // An empty box, by width or height, takes the background outright, which also keeps the
    // division below from ever seeing zero.
    if (pixels == 0) {
      for (int channel = 0; channel < 3; ++channel) dst[channel] = background[channel];
      continue;
    }
    const ChannelSums sums = SumBox(srcRow + offsets[i], width, height, srcStride, srcStep);
    for (int channel = 0; channel < 3; ++channel) {
      // Example: both edge weights 0 give coverage 254. A 2x2 box summing 400 with background 0
      // gives share 25400, blended 25400, and 25400 / 255 = 99, one below the plain mean of 100.
      const std::uint64_t share = sums[channel] * coverage / pixels;
      const std::uint64_t blended =
          share + static_cast<std::uint64_t>(background[channel]) * (255u - coverage);
      dst[channel] = static_cast<unsigned char>(blended / 255u);
    }
  }
}

}  // namespace viru
