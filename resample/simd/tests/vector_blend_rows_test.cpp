// The vertical blend of every vector target against blend() byte by byte, and the
// two-pass bilinear with reused rows against each pair's one-pass bilinear kernel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bilinear_rows.h"
#include "gray_bilinear_rows.h"
#include "guarded_buffer.h"
#include "pixel_formats.h"
#include "row_kernel.h"
#include "row_kernels_8.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using K24 = row::Kernels<Rgb24, Rgb24>;
using K24To32 = row::Kernels<Rgb24, Rgb32>;
using K32To24 = row::Kernels<Rgb32, Rgb24>;
using K32 = row::Kernels<Rgb32, Rgb32>;

using test::GuardedBuffer;
using test::GuardSide;

class VectorBlendRowsTest : public testing::TestWithParam<simd::Target> {};

// Byte counts from 0 to several registers plus a tail, every misalignment of the three
// rows, weights at both ends and between, each buffer against a guard page at its front
// or its back; the byte before and after the run keep their values.
TEST_P(VectorBlendRowsTest, EveryByteIsTheScalarBlend) {
  const simd::BlendRowsFn blendRows = simd::KernelsOf(GetParam()).blendRows;
  ASSERT_NE(blendRows, nullptr);
  std::mt19937 rng(77);
  for (std::size_t bytes = 0; bytes <= 4 * 32 + 7; ++bytes) {
    for (int trial = 0; trial < 6; ++trial) {
      const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const std::size_t lead = side == GuardSide::kFront ? rng() % 32 : 0;
      const std::uint32_t weight = trial == 0 ? 0 : trial == 1 ? 255 : rng() % 256;
      GuardedBuffer top(lead + bytes, side), bottom(lead + bytes, side);
      GuardedBuffer dst(lead + bytes, side);
      test::FillRandom(top.data(), top.size(), rng);
      test::FillRandom(bottom.data(), bottom.size(), rng);
      test::FillRandom(dst.data(), dst.size(), rng);
      std::vector<unsigned char> expected(dst.data(), dst.data() + dst.size());
      for (std::size_t b = 0; b < bytes; ++b) {
        expected[lead + b] =
            static_cast<unsigned char>(blend(top[lead + b], bottom[lead + b], weight));
      }
      // The entry carries the weight in every byte, as the axis tables write it.
      blendRows(dst.data() + lead, top.data() + lead, bottom.data() + lead, weight * 0x01010101u,
                bytes);
      ASSERT_EQ(expected, std::vector<unsigned char>(dst.data(), dst.data() + dst.size()))
          << simd::TargetName(GetParam()) << ": " << bytes << " bytes, weight " << weight;
    }
  }
}

// blend at the corners of its range, where the product leaves 16 bits.
TEST_P(VectorBlendRowsTest, ProductsBeyondSixteenBits) {
  const simd::BlendRowsFn blendRows = simd::KernelsOf(GetParam()).blendRows;
  std::vector<unsigned char> top(64), bottom(64), dst(64);
  for (int i = 0; i < 64; ++i) {
    top[i] = i % 2 == 0 ? 0 : 255;
    bottom[i] = i % 2 == 0 ? 255 : 0;
  }
  blendRows(dst.data(), top.data(), bottom.data(), 0xFFFFFFFFu, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(dst[i], i % 2 == 0 ? 254 : 0) << i;
  top[0] = 20, bottom[0] = 11, top[1] = 11, bottom[1] = 20;
  blendRows(dst.data(), top.data(), bottom.data(), 0x80808080u, 64);
  EXPECT_EQ(dst[0], 15);
  EXPECT_EQ(dst[1], 15);
}

struct Pair {
  const char* name;
  std::uint32_t srcBytes, dstBytes;
  RowKernelRef bilinear;
};
constexpr Pair kPairs[] = {
    {"24To24", 3, 3, K24::kBilinear},
    {"24To32", 3, 4, K24To32::kBilinear},
    {"32To24", 4, 3, K32To24::kBilinear},
    {"32To32", 4, 4, K32::kBilinear},
    // 16-bit sides: widened on loading, and into 16-bit pixels packed after blending
    // (bit 15 of RGB555 from a 32-bit source's blended fourth byte).
    {"565To24", 2, 3, row::Kernels<Rgb565, Rgb24>::kBilinear},
    {"555To32", 2, 4, row::Kernels<Rgb555, Rgb32>::kBilinear},
    {"24To565", 3, 2, row::Kernels<Rgb24, Rgb565>::kBilinear},
    {"32To555", 4, 2, row::Kernels<Rgb32, Rgb555>::kBilinear},
    {"565To565", 2, 2, row::Kernels<Rgb565, Rgb565>::kBilinear},
    {"555To565", 2, 2, row::Kernels<Rgb555, Rgb565>::kBilinear},
};

// Destination rows that read the same source rows several times, step down by one and by
// several rows, and a row entry whose bytes differ (which the two passes leave to the
// one-pass kernel): every row equals the one-pass kernel's, with random columns and with
// columns that read touching pixel pairs (halving, which takes a kernel of its own).
TEST_P(VectorBlendRowsTest, TwoPassBilinearEqualsOnePass) {
  const test::TargetCap cap(GetParam());
  std::mt19937 rng(5);
  for (const Pair& pair : kPairs) {
    for (std::uint32_t count : {1u, 2u, 7u, 8u, 33u, 100u}) {
      for (const bool touching : {false, true}) {
        const std::uint32_t srcWidth = touching ? 2 * count : count + 2;
        const std::size_t stride = srcWidth * pair.srcBytes + 3;
        const std::uint32_t srcHeight = 12;
        GuardedBuffer src(stride * (srcHeight - 1) + srcWidth * pair.srcBytes, GuardSide::kBack);
        test::FillRandom(src.data(), src.size(), rng);
        std::vector<SrcOffset> offsets(count);
        std::vector<std::uint32_t> entries(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          offsets[i] = SrcOffset{touching ? 2 * i : rng() % (srcWidth - 1)} * pair.srcBytes;
          entries[i] = (rng() % 256) * 0x01010101u;
        }
        const std::uint32_t sourceRows[] = {0, 0, 0, 1, 1, 4, 4, 3, 10, 10, 2};
        simd::BilinearRows rows(pair.bilinear, count);
        ASSERT_TRUE(rows.ready()) << pair.name;
        const unsigned char background[4] = {1, 2, 3, 4};
        int index = 0;
        for (std::uint32_t y : sourceRows) {
          std::uint32_t rowEntry = (rng() % 256) * 0x01010101u;
          if (++index == 7) rowEntry = 0x00FF8001u;
          const unsigned char* srcRow = src.data() + y * stride;
          std::vector<unsigned char> expected(count * pair.dstBytes, 0xEE), actual = expected;
          pair.bilinear(expected.data(), srcRow, background, offsets.data(), entries.data(), stride,
                        rowEntry, count);
          rows.Run(actual.data(), srcRow, background, offsets.data(), entries.data(), stride,
                   rowEntry);
          ASSERT_EQ(expected, actual)
              << simd::TargetName(GetParam()) << " " << pair.name << ": count " << count
              << ", source row " << y << (touching ? ", touching pairs" : "");
        }
      }
    }
  }
}

// The single-channel interior the same way: repeated, stepped and jumping source rows,
// each destination row equal to RowBilinear8To8's.
TEST_P(VectorBlendRowsTest, TwoPassGrayBilinearEqualsOnePass) {
  const test::TargetCap cap(GetParam());
  std::mt19937 rng(8);
  for (std::uint32_t count : {1u, 5u, 31u, 32u, 33u, 90u}) {
    const std::uint32_t srcWidth = count + 2;
    const std::size_t stride = srcWidth + 1;
    GuardedBuffer src(stride * 11 + srcWidth, GuardSide::kBack);
    test::FillRandom(src.data(), src.size(), rng);
    std::vector<std::uint32_t> indices(count);
    std::vector<std::uint8_t> weights(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      indices[i] = rng() % (srcWidth - 1);
      weights[i] = static_cast<std::uint8_t>(rng());
    }
    simd::GrayBilinearRows rows(count);
    ASSERT_TRUE(rows.ready());
    for (std::uint32_t y : {0u, 0u, 1u, 1u, 1u, 2u, 7u, 6u, 10u, 10u, 3u}) {
      const std::uint32_t rowEntry = (rng() % 256) * 0x01010101u;
      const unsigned char* srcRow = src.data() + y * stride;
      std::vector<unsigned char> expected(count, 0xEE), actual = expected;
      RowBilinear8To8(expected.data(), srcRow, indices.data(), weights.data(), stride, rowEntry,
                      count);
      rows.Run(actual.data(), srcRow, indices.data(), weights.data(), stride, rowEntry);
      ASSERT_EQ(expected, actual) << simd::TargetName(GetParam()) << ": count " << count
                                  << ", source row " << y;
    }
  }
}

// The vertical blend stored into 16-bit pixels: rows of 4-byte channels blended byte by
// byte and stored by the format's own store (bit 15 of RGB555 from the fourth channel
// only where the pair computes one), every count up to several registers plus a tail,
// misaligned rows against guard pages.
template <class Src, class Dst, simd::ColourFormat kSrc, simd::ColourFormat kDst>
void ExpectBlendAndStoreMatches(simd::Target target, std::mt19937& rng) {
  const simd::BlendAndStoreFn blendAndStore =
      simd::KernelsOf(target).blendAndStore[simd::PairIndexOf(kSrc, kDst)];
  ASSERT_NE(blendAndStore, nullptr);
  for (std::uint32_t count = 0; count <= 37; ++count) {
    const std::uint32_t weight = count == 1 ? 0 : count == 2 ? 255 : rng() % 256;
    GuardedBuffer top(4 * std::size_t{count} + 1, GuardSide::kBack);
    GuardedBuffer bottom(4 * std::size_t{count} + 1, GuardSide::kFront);
    test::FillRandom(top.data(), top.size(), rng);
    test::FillRandom(bottom.data(), bottom.size(), rng);
    const unsigned char* upper = top.data() + 1;  // misaligned on purpose
    const unsigned char* lower = bottom.data();
    GuardedBuffer actual(2 * std::size_t{count} + 1, GuardSide::kBack);
    std::vector<unsigned char> expected(2 * std::size_t{count});
    for (std::uint32_t i = 0; i < count; ++i) {
      PixelChannels ch{kOpaqueFourth, kOpaqueFourth, kOpaqueFourth, kOpaqueFourth};
      for (int c = 0; c < kPairChannels<Src, Dst>; ++c) {
        ch[c] = blend(upper[4 * i + c], lower[4 * i + c], static_cast<int>(weight));
      }
      Dst::Store(expected.data() + 2 * i, ch);
    }
    blendAndStore(actual.data() + 1, upper, lower, weight, count);
    ASSERT_EQ(expected,
              std::vector<unsigned char>(actual.data() + 1, actual.data() + 1 + 2 * count))
        << simd::TargetName(target) << ": " << count << " pixels, weight " << weight;
  }
}

TEST_P(VectorBlendRowsTest, BlendedChannelsAreStoredAsTheFormatStores) {
  using F = simd::ColourFormat;
  std::mt19937 rng(11);
  ExpectBlendAndStoreMatches<Rgb24, Rgb565, F::kRgb24, F::kRgb565>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb24, Rgb555, F::kRgb24, F::kRgb555>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb32, Rgb565, F::kRgb32, F::kRgb565>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb32, Rgb555, F::kRgb32, F::kRgb555>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb565, Rgb555, F::kRgb565, F::kRgb555>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb555, Rgb565, F::kRgb555, F::kRgb565>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb565, Rgb565, F::kRgb565, F::kRgb565>(GetParam(), rng);
  ExpectBlendAndStoreMatches<Rgb555, Rgb555, F::kRgb555, F::kRgb555>(GetParam(), rng);
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorBlendRowsTest, testing::ValuesIn(test::VectorTargets()),
                         [](const testing::TestParamInfo<simd::Target>& info) {
                           return std::string(simd::TargetName(info.param));
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorBlendRowsTest);

// The scalar target has no vector entry, so the library runs its portable paths; a
// capped choice never exceeds what the CPU has.
TEST(VectorTargets, ScalarHasNoEntriesAndTheCapHolds) {
  const simd::VectorKernels& scalar = simd::KernelsOf(simd::Target::kScalar);
  for (auto entry : scalar.boxRow) EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(scalar.blendRows, nullptr);
  {
    const test::TargetCap cap(simd::Target::kScalar);
    EXPECT_EQ(simd::ChosenTarget(), simd::Target::kScalar);
    EXPECT_FALSE(simd::BilinearRows(K24::kBilinear, 8).ready());
  }
  EXPECT_TRUE(simd::TargetAvailable(simd::ChosenTarget()));
}

}  // namespace
}  // namespace viru
