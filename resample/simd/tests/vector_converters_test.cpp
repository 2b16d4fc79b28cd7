// The row converters, the word gather, the long nearest gathers and the vertical blend of
// the 32-bit identity path on every vector target against their scalar twins: counts from
// 0 to several registers plus a tail, every misalignment of source and destination, rows
// against the guard page at their front or back (a byte read or written past the last
// pixel or before the first faults), packed rows and rows of a wider picture, and
// the destination bytes around the run kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "dispatch.h"
#include "guarded_buffer.h"
#include "pixel_formats.h"
#include "row_converters.h"
#include "row_kernel.h"
#include "row_kernels_16.h"
#include "row_kernels_32.h"
#include "vector_kernels.h"
#include "vector_test_support.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

// A destination run inside guarded buffers: `expected` and `actual` start alike, with
// random bytes around the run.
struct DestinationPair {
  DestinationPair(std::size_t lead, std::size_t bytes, GuardSide side, std::mt19937& rng)
      : lead(lead), expected(lead + bytes, side), actual(lead + bytes, side) {
    test::FillRandom(expected.data(), expected.size(), rng);
    std::memcpy(actual.data(), expected.data(), expected.size());
  }
  bool Same() { return std::memcmp(expected.data(), actual.data(), expected.size()) == 0; }
  std::size_t lead;
  GuardedBuffer expected, actual;
};

// ---- Row converters -------------------------------------------------------------------

struct Converter {
  std::string name;
  simd::ColourFormat src, dst;
  std::uint32_t srcBytes, dstBytes;
  RowConverter scalar;
};
void PrintTo(const Converter& converter, std::ostream* os) { *os << converter.name; }

std::vector<Converter> AllConverters() {
  using F = simd::ColourFormat;
  return {
      {"24To32", F::kRgb24, F::kRgb32, 3, 4, &ConvertRow24To32},
      {"24To565", F::kRgb24, F::kRgb565, 3, 2, &ConvertRow24To565},
      {"24To555", F::kRgb24, F::kRgb555, 3, 2, &ConvertRow24To555},
      {"32To24", F::kRgb32, F::kRgb24, 4, 3, &ConvertRow32To24},
      {"32To565", F::kRgb32, F::kRgb565, 4, 2, &ConvertRow32To565},
      {"32To555", F::kRgb32, F::kRgb555, 4, 2, &ConvertRow32To555},
      {"565To24", F::kRgb565, F::kRgb24, 2, 3, &ConvertRow565To24},
      {"565To32", F::kRgb565, F::kRgb32, 2, 4, &ConvertRow565To32},
      {"565To555", F::kRgb565, F::kRgb555, 2, 2, &ConvertRow565To555},
      {"555To24", F::kRgb555, F::kRgb24, 2, 3, &ConvertRow555To24},
      {"555To32", F::kRgb555, F::kRgb32, 2, 4, &ConvertRow555To32},
      {"555To565", F::kRgb555, F::kRgb565, 2, 2, &ConvertRow555To565},
  };
}

class VectorConverterTest : public testing::TestWithParam<std::tuple<simd::Target, Converter>> {};

TEST_P(VectorConverterTest, WritesTheScalarBytes) {
  const auto [target, converter] = GetParam();
  const simd::RowConverterFn vector =
      simd::KernelsOf(target).convertRow[simd::PairIndexOf(converter.src, converter.dst)];
  ASSERT_NE(vector, nullptr);
  std::mt19937 rng(31);
  // Three AVX2 blocks and an SSE2 block, plus every tail length.
  for (std::uint32_t count = 0; count <= 3 * 16 + 8 + 7; ++count) {
    for (int trial = 0; trial < 8; ++trial) {
      const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const std::size_t srcLead = rng() % 32;
      GuardedBuffer src(srcLead + std::size_t{count} * converter.srcBytes, side);
      test::FillRandom(src.data(), src.size(), rng);
      DestinationPair dst(rng() % 32, std::size_t{count} * converter.dstBytes, side, rng);
      converter.scalar(dst.expected.data() + dst.lead, src.data() + srcLead, count);
      vector(dst.actual.data() + dst.lead, src.data() + srcLead, count);
      ASSERT_TRUE(dst.Same()) << simd::TargetName(target) << " " << converter.name << ": count "
                              << count << ", trial " << trial;
    }
  }
}

// Every 16-bit word, bit 15 both ways, through the converters from 16-bit pixels; and
// every 24-bit colour's channels with a random fourth byte through those into them.
TEST_P(VectorConverterTest, EveryWordAndChannelValue) {
  const auto [target, converter] = GetParam();
  const simd::RowConverterFn vector =
      simd::KernelsOf(target).convertRow[simd::PairIndexOf(converter.src, converter.dst)];
  ASSERT_NE(vector, nullptr);
  std::mt19937 rng(5);
  constexpr std::uint32_t kCount = 1u << 16;
  std::vector<unsigned char> src(std::size_t{kCount} * converter.srcBytes);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    unsigned char* pixel = src.data() + std::size_t{i} * converter.srcBytes;
    if (converter.srcBytes == 2) {
      pixel[0] = static_cast<unsigned char>(i);
      pixel[1] = static_cast<unsigned char>(i >> 8);
    } else {
      // Each channel takes every value; the fourth byte is random.
      pixel[0] = static_cast<unsigned char>(i);
      pixel[1] = static_cast<unsigned char>(i >> 8);
      pixel[2] = static_cast<unsigned char>(i * 7 + (i >> 8));
      if (converter.srcBytes == 4) pixel[3] = static_cast<unsigned char>(rng());
    }
  }
  std::vector<unsigned char> expected(std::size_t{kCount} * converter.dstBytes);
  std::vector<unsigned char> actual(expected.size());
  converter.scalar(expected.data(), src.data(), kCount);
  vector(actual.data(), src.data(), kCount);
  EXPECT_EQ(expected, actual) << simd::TargetName(target) << " " << converter.name;
}

std::vector<std::tuple<simd::Target, Converter>> ConverterCases() {
  std::vector<std::tuple<simd::Target, Converter>> cases;
  for (simd::Target target : test::VectorTargets()) {
    for (const Converter& converter : AllConverters()) cases.emplace_back(target, converter);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EveryTarget, VectorConverterTest, testing::ValuesIn(ConverterCases()),
    [](const testing::TestParamInfo<std::tuple<simd::Target, Converter>>& info) {
      return std::string(simd::TargetName(std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorConverterTest);

// ---- Gathers ----------------------------------------------------------------------------

struct Gather {
  std::string name;
  std::uint32_t srcBytes, dstBytes;
  RowKernelFn scalar;
  simd::RowKernelFn vector;
};

template <class Src, class Dst, simd::ColourFormat kSrc, simd::ColourFormat kDst>
Gather NearestOf(const simd::VectorKernels& kernels, const char* name) {
  return {std::string("Nearest") + name, Src::kBytes, Dst::kBytes, row::Kernels<Src, Dst>::kNearest,
          kernels.nearest[simd::PairIndexOf(kSrc, kDst)]};
}

// The word gather and the nearest kernels of the pairs with a 16-bit side, on runs of
// many blocks of both widths with every tail length among them.
std::vector<Gather> AllGathers(const simd::VectorKernels& k) {
  using F = simd::ColourFormat;
  return {
      {"CopyWords", 2, 2, &RowCopyPixels<2>, k.copyWords},
      NearestOf<Rgb565, Rgb565, F::kRgb565, F::kRgb565>(k, "565To565"),
      NearestOf<Rgb555, Rgb555, F::kRgb555, F::kRgb555>(k, "555To555"),
      NearestOf<Rgb565, Rgb555, F::kRgb565, F::kRgb555>(k, "565To555"),
      NearestOf<Rgb555, Rgb565, F::kRgb555, F::kRgb565>(k, "555To565"),
      NearestOf<Rgb565, Rgb24, F::kRgb565, F::kRgb24>(k, "565To24"),
      NearestOf<Rgb565, Rgb32, F::kRgb565, F::kRgb32>(k, "565To32"),
      NearestOf<Rgb555, Rgb24, F::kRgb555, F::kRgb24>(k, "555To24"),
      NearestOf<Rgb555, Rgb32, F::kRgb555, F::kRgb32>(k, "555To32"),
      NearestOf<Rgb24, Rgb565, F::kRgb24, F::kRgb565>(k, "24To565"),
      NearestOf<Rgb24, Rgb555, F::kRgb24, F::kRgb555>(k, "24To555"),
      NearestOf<Rgb32, Rgb565, F::kRgb32, F::kRgb565>(k, "32To565"),
      NearestOf<Rgb32, Rgb555, F::kRgb32, F::kRgb555>(k, "32To555"),
  };
}

class VectorGatherTest : public testing::TestWithParam<simd::Target> {};

TEST_P(VectorGatherTest, WritesTheScalarBytes) {
  const simd::Target target = GetParam();
  std::mt19937 rng(17);
  const unsigned char background[4] = {1, 2, 3, 4};
  for (const Gather& gather : AllGathers(simd::KernelsOf(target))) {
    ASSERT_NE(gather.vector, nullptr) << gather.name;
    for (std::uint32_t count : {0u, 1u, 9u, 255u, 256u, 257u, 511u, 512u, 530u, 1000u}) {
      for (int trial = 0; trial < 4; ++trial) {
        const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
        const std::uint32_t srcWidth = 1 + rng() % 700;
        const std::size_t srcLead = rng() % 32;
        GuardedBuffer src(srcLead + std::size_t{srcWidth} * gather.srcBytes, side);
        test::FillRandom(src.data(), src.size(), rng);
        std::vector<SrcOffset> offsets(count);
        for (std::uint32_t i = 0; i < count; ++i) {
          // The row's last pixel now and then, so a read past it faults.
          const std::uint32_t column = trial < 2 && i % 3 == 0 ? srcWidth - 1 : rng() % srcWidth;
          offsets[i] = SrcOffset{column} * gather.srcBytes;
        }
        DestinationPair dst(rng() % 32, std::size_t{count} * gather.dstBytes, side, rng);
        const unsigned char* srcRow = src.data() + srcLead;
        gather.scalar(dst.expected.data() + dst.lead, srcRow, background, offsets.data(), nullptr,
                      0, 0, count);
        gather.vector(dst.actual.data() + dst.lead, srcRow, background, offsets.data(), nullptr, 0,
                      0, count);
        ASSERT_TRUE(dst.Same()) << simd::TargetName(target) << " " << gather.name << ": count "
                                << count << ", trial " << trial;
      }
    }
  }
}

// ---- The vertical blend of the 32-bit identity path -----------------------------------------

// Row entries with equal bytes (as the axis tables write them), the two ends, and bytes
// that differ, since the scalar kernel takes each channel's own byte.
TEST_P(VectorGatherTest, VertDirect32To32WritesTheScalarBytes) {
  const simd::Target target = GetParam();
  const simd::RowVertDirectFn vector = simd::KernelsOf(target).vertDirect32To32;
  ASSERT_NE(vector, nullptr);
  std::mt19937 rng(23);
  for (std::uint32_t count = 0; count <= 3 * 8 + 4 + 3; ++count) {
    for (int trial = 0; trial < 8; ++trial) {
      const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const bool wide = (trial / 2) % 2 == 1;
      const std::uint32_t rowEntry = trial < 2   ? (trial == 0 ? 0u : 0xFFFFFFFFu)
                                     : trial < 6 ? (rng() % 256) * 0x01010101u
                                                 : static_cast<std::uint32_t>(rng());
      const std::size_t rowBytes = std::size_t{4} * count;
      const std::size_t stride = rowBytes + (wide ? test::kWindowPadding : 0) + rng() % 7;
      const std::size_t lead = rng() % 32;
      GuardedBuffer src(lead + stride + rowBytes, side);
      test::FillRandom(src.data(), src.size(), rng);
      const unsigned char* srcRow = src.data() + lead;
      DestinationPair dst(rng() % 32, rowBytes, side, rng);
      RowVertDirect32To32(dst.expected.data() + dst.lead, srcRow, nullptr, stride, rowEntry, count);
      vector(dst.actual.data() + dst.lead, srcRow, nullptr, stride, rowEntry, count);
      ASSERT_TRUE(dst.Same()) << simd::TargetName(target) << ": count " << count << ", trial "
                              << trial;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorGatherTest, testing::ValuesIn(test::VectorTargets()),
                         [](const testing::TestParamInfo<simd::Target>& info) {
                           return std::string(simd::TargetName(info.param));
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorGatherTest);

// ---- Through the drivers ------------------------------------------------------------------

// A whole call on the library's chosen target, into a destination of random bytes (seeded
// alike for every target) that the call covers with rows upward in memory.
std::vector<unsigned char> RunOn(simd::Target target, ResizeRequest request,
                                 const std::vector<unsigned char>& src, std::size_t dstBytes) {
  test::TargetCap cap(target);
  std::vector<unsigned char> dst(dstBytes);
  std::mt19937 rng(3);
  test::FillRandom(dst.data(), dst.size(), rng);
  request.src = src.data();
  request.dst = dst.data() + dstBytes + request.dstStride;  // the last row first
  ResizeDispatch(request);
  return dst;
}

// The drivers ask for the twins: same-width nearest calls of every colour pair (the row
// converters) and the 32-bit identity path's vertical blend give the scalar target's bytes.
TEST(VectorConverterDrivers, WholeCallsMatchTheScalarTarget) {
  const int formats[] = {ZM_FMT_RGB24, ZM_FMT_RGB32, ZM_FMT_RGB565, ZM_FMT_RGB555};
  const auto bytesOf = [](int format) -> std::uint32_t {
    return format == ZM_FMT_RGB24 ? 3 : format == ZM_FMT_RGB32 ? 4 : 2;
  };
  std::mt19937 rng(41);
  constexpr std::uint32_t kWidth = 53, kHeight = 5;  // blocks of both widths and a tail
  for (int srcFormat : formats) {
    for (int dstFormat : formats) {
      const bool identity32 = srcFormat == ZM_FMT_RGB32 && dstFormat == ZM_FMT_RGB32;
      const std::size_t srcStride = std::size_t{kWidth} * bytesOf(srcFormat) + 3;
      std::vector<unsigned char> src(srcStride * kHeight);
      test::FillRandom(src.data(), src.size(), rng);
      const std::size_t dstStride = std::size_t{kWidth} * bytesOf(dstFormat) + 1;
      for (int mode : {ZM_MODE_NEAREST, ZM_MODE_BILINEAR}) {
        if (mode == ZM_MODE_BILINEAR && !identity32) continue;
        // Bilinear: twice as many rows, srcX 0 and equal widths, so the middle band's
        // rows blend two source rows column by column.
        const std::uint32_t dstHeight = mode == ZM_MODE_NEAREST ? kHeight : 2 * kHeight;
        const ResizeRequest request{
            nullptr,   kWidth,    dstHeight, -static_cast<std::ptrdiff_t>(dstStride),
            dstFormat, nullptr,   kWidth,    kHeight,
            srcStride, srcFormat, 0.0,       1.0,
            0.3,       0.5,       mode,      nullptr};
        const std::size_t dstBytes = dstStride * dstHeight;
        const auto expected = RunOn(simd::Target::kScalar, request, src, dstBytes);
        for (simd::Target target : test::VectorTargets()) {
          EXPECT_EQ(RunOn(target, request, src, dstBytes), expected)
              << simd::TargetName(target) << ": " << srcFormat << " to " << dstFormat << ", mode "
              << mode;
        }
      }
    }
  }
}

}  // namespace
}  // namespace viru
