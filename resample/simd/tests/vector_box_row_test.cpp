// The box row of every unit on every vector target against the scalar row dispatcher:
// random runs of 0 to several registers of pixels plus a tail, uniform, mixed, zero and
// over-wide box widths, touching, overlapping and scattered boxes, every misalignment of
// source and destination, rows packed and rows of a wider picture, and the source and destination
// each against an inaccessible page at the front or at the back. Vector and scalar start from the
// same destination bytes and must leave the same bytes everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "box_resize.h"
#include "guarded_buffer.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

struct Unit {
  const char* name;
  int srcBytes, dstBytes;
  simd::BoxUnitIndex index;
  BoxRowFn scalar;
};
void PrintTo(const Unit& unit, std::ostream* os) { *os << unit.name; }
constexpr Unit kUnits[] = {
    {"24To24", 3, 3, simd::kBoxUnit24To24, &BoxRow24To24},
    {"24To32", 3, 4, simd::kBoxUnit24To32, &BoxRow24To32},
    {"32To24", 4, 3, simd::kBoxUnit32To24, &BoxRow32To24},
    {"32To32", 4, 4, simd::kBoxUnit32To32, &BoxRow32To32},
};

enum class Layout { kTouching, kOverlapping, kScattered };
enum class Widths { kUniform, kMixed, kWithZeroAndWide };

struct BoxRun {
  std::vector<SrcOffset> offsets;
  std::vector<std::uint32_t> widths;
  std::size_t rowBytes = 0;  // bytes of a source row the boxes reach
};

// uniformWidth 0 picks the width of the uniform runs at random.
BoxRun MakeRun(std::uint32_t count, Layout layout, Widths kind, int srcBytes, bool fromZero,
               std::uint32_t uniformWidth, std::mt19937& rng) {
  BoxRun run;
  // Narrow boxes half the time: integer steps of 2 to 4 take their own vector path.
  std::uint32_t uniform = rng() % 2 == 0 ? 1 + rng() % 4 : 1 + rng() % 16;
  if (uniformWidth != 0) uniform = uniformWidth;
  SrcOffset at = fromZero ? 0 : (rng() % 7) * srcBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t width = uniform;
    if (kind == Widths::kMixed) width = 1 + rng() % 16;
    if (kind == Widths::kWithZeroAndWide) {
      const std::uint32_t pick = rng() % 8;
      width = pick == 0 ? 0 : pick == 1 ? 17 + rng() % 4 : 1 + rng() % 16;
    }
    run.offsets.push_back(at);
    run.widths.push_back(width);
    run.rowBytes = std::max<std::size_t>(run.rowBytes, at + SrcOffset{width} * srcBytes);
    std::uint32_t advance = width;
    if (layout == Layout::kOverlapping && width > 1) advance = width - 1 - rng() % 2;
    if (layout == Layout::kScattered && rng() % 3 == 0) {
      advance = rng() % 2 == 0 ? width + 1 + rng() % 40 : 0;
    }
    at += SrcOffset{advance} * srcBytes;
  }
  run.rowBytes = std::max<std::size_t>(run.rowBytes, 1);
  return run;
}

class VectorBoxRowTest : public testing::TestWithParam<std::tuple<simd::Target, Unit>> {};

TEST_P(VectorBoxRowTest, WritesTheScalarBytes) {
  const auto [target, unit] = GetParam();
  const simd::BoxRowVectorFn vector = simd::KernelsOf(target).boxRow[unit.index];
  ASSERT_NE(vector, nullptr) << simd::TargetName(target);
  std::mt19937 rng(1234u + unit.index);
  const std::uint32_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 16, 17, 31, 33, 700};
  int cases = 0;
  for (std::uint32_t count : counts) {
    for (int trial = 0; trial < 32; ++trial, ++cases) {
      // The last eight trials halve (boxes of 2x2 pixels take a path of their own), mostly
      // touching boxes of width 2, on every guard side and row distance.
      const bool halving = trial >= 24;
      const int bits = halving ? trial - 24 : trial;
      const std::uint32_t height = halving ? 2 : 1 + rng() % 16;
      auto layout = static_cast<Layout>(trial % 3);
      auto kind = static_cast<Widths>((trial / 3) % 3);
      if (halving) {
        layout = bits == 5 ? Layout::kOverlapping : Layout::kTouching;
        kind = bits == 3 ? Widths::kWithZeroAndWide : bits == 6 ? Widths::kMixed : Widths::kUniform;
      }
      const GuardSide srcSide = bits % 2 == 0 ? GuardSide::kFront : GuardSide::kBack;
      const GuardSide dstSide = (bits / 2) % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const bool wide = (bits / 4) % 2 == 1;
      const std::size_t srcLead = srcSide == GuardSide::kFront ? rng() % 32 : 0;
      const std::size_t dstLead = rng() % 32;
      const BoxRun run =
          MakeRun(count, layout, kind, unit.srcBytes, srcLead == 0, halving ? 2 : 0, rng);

      const std::size_t stride = run.rowBytes + (wide ? test::kWindowPadding : 0) + rng() % 8;
      const std::size_t srcSize = srcLead + (height - 1) * stride + run.rowBytes +
                                  (srcSide == GuardSide::kFront ? 0 : rng() % 32);
      GuardedBuffer src(srcSize, srcSide);
      test::FillRandom(src.data(), src.size(), rng);
      const unsigned char* srcRow = src.data() + srcLead;
      if (srcSide == GuardSide::kBack) {
        // Put the furthest box byte right before the guard page.
        srcRow = src.data() + (src.size() - run.rowBytes) - (height - 1) * stride;
      }

      const std::size_t dstSize = dstLead + std::size_t{count} * unit.dstBytes;
      GuardedBuffer expected(dstSize, dstSide), actual(dstSize, dstSide);
      test::FillRandom(expected.data(), dstSize, rng);
      std::memcpy(actual.data(), expected.data(), dstSize);
      const std::vector<unsigned char> before(expected.data(), expected.data() + dstSize);

      unit.scalar(expected.data() + dstLead, srcRow, run.offsets.data(), run.widths.data(), count,
                  stride, height);
      vector(actual.data() + dstLead, srcRow, run.offsets.data(), run.widths.data(), count, stride,
             height);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << unit.name << ": count " << count << ", height "
          << height << ", trial " << trial;

      // The entries a box head calls directly: the count of leading touching boxes of the
      // first one's width, then their whole registers and the row dispatcher for the rest,
      // or, for a run of touching 2x2 boxes, the halving of all of them.
      const simd::VectorKernels& kernels = simd::KernelsOf(target);
      const std::uint32_t first = count == 0 ? 0 : run.widths[0];
      const SrcOffset pitch = SrcOffset{first} * unit.srcBytes;
      std::uint32_t touching = first == 0 || first > 16 ? 0 : 1;
      while (touching != 0 && touching < count && run.widths[touching] == first &&
             run.offsets[touching] == run.offsets[0] + touching * pitch) {
        ++touching;
      }
      ASSERT_EQ(touching,
                kernels.touchingBoxes[unit.index](run.offsets.data(), run.widths.data(), count))
          << simd::TargetName(target) << " " << unit.name << ": trial " << trial;
      if (touching == 0) continue;
      std::memcpy(actual.data(), before.data(), dstSize);
      if (halving && first == 2 && touching == count) {
        kernels.halvedBoxes[unit.index](actual.data() + dstLead, srcRow + run.offsets[0], stride,
                                        touching);
      } else {
        const std::uint32_t done = kernels.touchingBoxRun[unit.index](
            actual.data() + dstLead, srcRow + run.offsets[0], stride, height, touching, first);
        ASSERT_LE(done, touching);
        vector(actual.data() + dstLead + std::size_t{done} * unit.dstBytes, srcRow,
               run.offsets.data() + done, run.widths.data() + done, count - done, stride, height);
      }
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << unit.name << ": " << touching
          << " touching boxes, trial " << trial;
    }
  }
  EXPECT_GT(cases, 0);
}

// Integer steps of every width: a box of another width, then a run of touching boxes long
// enough to cross the batches of column sums (2048 bytes of a row each), whose last box
// ends right before an inaccessible page, as does the destination.
TEST_P(VectorBoxRowTest, TouchingRunsOfEveryWidthAcrossBatches) {
  const auto [target, unit] = GetParam();
  const simd::BoxRowVectorFn vector = simd::KernelsOf(target).boxRow[unit.index];
  ASSERT_NE(vector, nullptr) << simd::TargetName(target);
  std::mt19937 rng(99u + unit.index);
  for (std::uint32_t width = 1; width <= 16; ++width) {
    const std::uint32_t height = 1 + width * 5 % 16;  // 1 to 16, each once
    const std::uint32_t count = 2 * 2048 / (width * unit.srcBytes) + 2 + rng() % 8;
    std::vector<SrcOffset> offsets{0};
    std::vector<std::uint32_t> widths{width % 16 + 1};
    SrcOffset at = SrcOffset{widths[0]} * unit.srcBytes;
    for (std::uint32_t i = 1; i < count; ++i, at += SrcOffset{width} * unit.srcBytes) {
      offsets.push_back(at);
      widths.push_back(width);
    }
    const std::size_t stride = at + rng() % 8;
    GuardedBuffer src((height - 1) * stride + at, GuardSide::kBack);
    test::FillRandom(src.data(), src.size(), rng);
    const std::size_t dstSize = std::size_t{count} * unit.dstBytes;
    GuardedBuffer expected(dstSize, GuardSide::kBack), actual(dstSize, GuardSide::kBack);
    test::FillRandom(expected.data(), dstSize, rng);
    std::memcpy(actual.data(), expected.data(), dstSize);
    unit.scalar(expected.data(), src.data(), offsets.data(), widths.data(), count, stride, height);
    vector(actual.data(), src.data(), offsets.data(), widths.data(), count, stride, height);
    ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
        << simd::TargetName(target) << " " << unit.name << ": width " << width << ", height "
        << height << ", " << count << " boxes";
  }
}

// Heights outside 1-16 write nothing, as the scalar dispatcher does.
TEST_P(VectorBoxRowTest, HeightsOutsideTheKernelsWriteNothing) {
  const auto [target, unit] = GetParam();
  const simd::BoxRowVectorFn vector = simd::KernelsOf(target).boxRow[unit.index];
  const std::vector<unsigned char> src(64, 200);
  const SrcOffset offsets[] = {0, 0};
  const std::uint32_t widths[] = {2, 2};
  for (std::uint32_t height : {0u, 17u, 0x00010002u}) {
    std::vector<unsigned char> dst(8, 0x5A);
    vector(dst.data(), src.data(), offsets, widths, 2, 8, height);
    EXPECT_EQ(dst, std::vector<unsigned char>(8, 0x5A)) << "height " << height;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorBoxRowTest,
                         testing::ValuesIn(test::EveryTargetWith<Unit>(kUnits)),
                         test::TargetAndItemName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorBoxRowTest);

}  // namespace
}  // namespace viru
