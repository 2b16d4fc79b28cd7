// One driver call checked byte for byte against the per-pixel model: source and
// destination each touch an inaccessible page before or after them (chosen at random),
// the destination starts filled with canaries, so row padding and every byte the model
// leaves alone must come back unchanged.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dispatch.h"
#include "guarded_buffer.h"
#include "pair_model.h"

namespace viru::test {

inline constexpr unsigned char kCanary = 0xA5;

inline void CheckAgainstModel(const PairGeometry& g, std::mt19937& rng) {
  GuardedBuffer src(SourceSize(g), rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(rng());
  const PairDstLayout layout = DestinationLayout(g);
  GuardedBuffer dst(layout.size, rng() % 2 ? GuardSide::kFront : GuardSide::kBack);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = kCanary;
  // A fourth byte of its own, so that a path that lets it through shows it; odd, so that
  // bit 15 of an RGB555 word shows whether it comes from there.
  unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()),
                                 static_cast<unsigned char>(rng()), 0x6F};
  static const unsigned char kBlack[4] = {0, 0, 0, 0};

  const std::vector<unsigned char> before(dst.data(), dst.data() + dst.size());
  const ModelResult expected =
      ModelResize(g, src.data(), g.background ? background : kBlack, before);
  ResizeDispatch({dst.data() + layout.firstRow, g.dstWidth, g.dstHeight, g.dstStride, g.dstFormat,
                  src.data(), g.srcWidth, g.srcHeight, g.srcStride, g.srcFormat, g.srcX, g.stepX,
                  g.srcY, g.stepY, g.mode, g.background ? background : nullptr});
  for (std::size_t i = 0; i < dst.size(); ++i) {
    if (!expected.checked[i]) continue;
    ASSERT_EQ(dst[i], expected.bytes[i]) << "byte " << i << " of " << dst.size() << ", " << g;
  }
}

}  // namespace viru::test
