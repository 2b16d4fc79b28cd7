// The plain box averagers of every unit on every vector target against the scalar
// averagers: random runs of 0 to a few hundred boxes, box widths and heights on both sides
// of 16 and up to a few hundred (and boxes wider than one batch of column sums), touching,
// overlapping and scattered boxes with zero widths among them, every misalignment, packed
// rows and rows of a wider picture, and the source and destination each against an
// inaccessible page at the front or at the back. A 4-byte source ends right after byte 2
// of its last pixel, the last byte the scalar averager reads. Vector and scalar start from the same
// destination bytes and must leave the same bytes everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "box_average.h"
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
};
void PrintTo(const Unit& unit, std::ostream* os) { *os << unit.name; }
constexpr Unit kUnits[] = {
    {"24To24", 3, 3, simd::kBoxUnit24To24},
    {"24To32", 3, 4, simd::kBoxUnit24To32},
    {"32To24", 4, 3, simd::kBoxUnit32To24},
    {"32To32", 4, 4, simd::kBoxUnit32To32},
};

enum class Layout { kTouching, kOverlapping, kScattered };

// A box width: narrow, around 16, a thumbnail's step, or wider than one batch of column
// sums (3072 bytes) now and then.
std::uint32_t PickWidth(std::mt19937& rng) {
  switch (rng() % 8) {
    case 0: return 1 + rng() % 15;
    case 1:
    case 2: return 14 + rng() % 6;
    case 3:
    case 4: return 20 + rng() % 30;
    case 5: return 50 + rng() % 250;
    case 6: return 1000 + rng() % 100;
    default: return 1 + rng() % 300;
  }
}

// Heights around 16, around 257 (the rows a 16-bit lane holds) and in between.
std::uint32_t PickHeight(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return 1 + rng() % 15;
    case 1: return 16 + rng() % 30;
    case 2: return 254 + rng() % 8;
    default: return 1 + rng() % 300;
  }
}

struct BoxRun {
  std::vector<SrcOffset> offsets;
  std::vector<std::uint32_t> widths;  // edge entries: the column weight in the high half
  std::size_t rowBytes = 1;           // bytes of a source row that the boxes reach
};

BoxRun MakeRun(std::uint32_t count, Layout layout, bool uniform, int srcBytes, bool fromZero,
               bool edgeWeights, std::mt19937& rng) {
  BoxRun run;
  const std::uint32_t uniformWidth = PickWidth(rng);
  SrcOffset at = fromZero ? 0 : (rng() % 7) * srcBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t width = uniform ? uniformWidth : PickWidth(rng);
    if (rng() % 16 == 0) width = 0;
    // A zero-width box's offset is never read; make it point anywhere.
    run.offsets.push_back(width == 0 ? ~SrcOffset{0} - rng() % 4096 : at);
    const std::uint32_t weight = edgeWeights ? rng() % 256 : 0;
    run.widths.push_back(width | (weight << 16));
    if (width == 0) continue;
    // The last byte read is byte 2 of the box's last pixel.
    run.rowBytes =
        std::max<std::size_t>(run.rowBytes, at + SrcOffset{width} * srcBytes - (srcBytes - 3));
    std::uint32_t advance = width;
    if (layout == Layout::kOverlapping && width > 1) advance = width - 1 - rng() % 2;
    if (layout == Layout::kScattered && rng() % 3 == 0) {
      advance = rng() % 2 == 0 ? width + 1 + rng() % 40 : 0;
    }
    at += SrcOffset{advance} * srcBytes;
  }
  return run;
}

// A source of `height` rows holding `rowBytes` each, and the first box row's address.
struct Source {
  Source(std::size_t rowBytes, std::uint32_t height, GuardSide side, bool wide, std::mt19937& rng)
      : stride(rowBytes + (wide ? test::kWindowPadding : 0) + rng() % 8),
        lead(side == GuardSide::kFront ? rng() % 32 : 0),
        buffer(
            lead + (height - 1) * stride + rowBytes + (side == GuardSide::kFront ? 0 : rng() % 32),
            side) {
    // Four bytes per draw: the sources are large.
    for (std::size_t b = 0; b < buffer.size(); b += 4) {
      const std::uint32_t word = rng();
      std::memcpy(buffer.data() + b, &word, std::min<std::size_t>(4, buffer.size() - b));
    }
    row = buffer.data() + lead;
    if (side == GuardSide::kBack) {
      // The furthest byte read right before the guard page.
      row = buffer.data() + (buffer.size() - rowBytes) - (height - 1) * stride;
    }
  }
  std::size_t stride;
  std::size_t lead;
  GuardedBuffer buffer;
  const unsigned char* row = nullptr;
};

constexpr std::uint64_t kPixelBudget = 400'000;

class VectorBoxAverageTest : public testing::TestWithParam<std::tuple<simd::Target, Unit>> {
 protected:
  // Runs `trials` random runs through the scalar averager and its twin (the plain one, or
  // the edge one when `edge`) and compares every destination byte.
  void CompareRandomRuns(bool edge, int trials) {
    const auto [target, unit] = GetParam();
    const simd::VectorKernels& kernels = simd::KernelsOf(target);
    ASSERT_NE(kernels.boxAverage[unit.index], nullptr) << simd::TargetName(target);
    ASSERT_NE(kernels.boxAverageEdge[unit.index], nullptr) << simd::TargetName(target);
    std::mt19937 rng(4321u + unit.index + (edge ? 100u : 0u));
    const std::uint32_t counts[] = {0, 1, 2, 3, 5, 8, 13, 17, 33, 70, 200};
    for (int trial = 0; trial < trials; ++trial) {
      const std::uint32_t count = counts[trial % std::size(counts)];
      std::uint32_t height = PickHeight(rng);
      const auto layout = static_cast<Layout>(rng() % 3);
      const bool uniform = rng() % 2 == 0;
      const int bits = trial % 8;
      const GuardSide srcSide = bits % 2 == 0 ? GuardSide::kFront : GuardSide::kBack;
      const GuardSide dstSide = (bits / 2) % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const bool wide = (bits / 4) % 2 == 1;
      const BoxRun run =
          MakeRun(count, layout, uniform, unit.srcBytes, srcSide == GuardSide::kBack, edge, rng);
      // Long runs of wide boxes get fewer rows, to keep the scalar reference quick.
      std::uint64_t pixelsPerRow = 0;
      for (std::uint32_t entry : run.widths) pixelsPerRow += entry & 0xFFFF;
      height = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
          kPixelBudget / std::max<std::uint64_t>(pixelsPerRow, 1), 1, height));
      const Source src(run.rowBytes, height, srcSide, wide, rng);

      const std::size_t dstLead = rng() % 32;
      const std::size_t dstSize = dstLead + std::size_t{count} * unit.dstBytes;
      GuardedBuffer expected(dstSize, dstSide), actual(dstSize, dstSide);
      test::FillRandom(expected.data(), dstSize, rng);
      std::memcpy(actual.data(), expected.data(), dstSize);
      const unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                           static_cast<unsigned char>(rng()),
                                           static_cast<unsigned char>(rng()), 0xA5};
      // Now and then a full row weight, which leaves only the background.
      const std::uint32_t rowWeight = rng() % 8 == 0 ? 255 : rng() % 256;
      const std::uint32_t rowEntry = height | (rowWeight << 16);

      if (edge) {
        BoxAverageRowEdge(expected.data() + dstLead, src.row, run.offsets.data(), run.widths.data(),
                          count, src.stride, rowEntry, 0, unit.dstBytes, unit.srcBytes, background);
        kernels.boxAverageEdge[unit.index](actual.data() + dstLead, src.row, run.offsets.data(),
                                           run.widths.data(), count, src.stride, rowEntry,
                                           background);
      } else {
        BoxAverageRow(expected.data() + dstLead, src.row, run.offsets.data(), run.widths.data(),
                      count, src.stride, static_cast<std::int32_t>(height), unit.dstBytes,
                      unit.srcBytes);
        kernels.boxAverage[unit.index](actual.data() + dstLead, src.row, run.offsets.data(),
                                       run.widths.data(), count, src.stride,
                                       static_cast<std::int32_t>(height));
      }
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << unit.name << (edge ? " edge" : "") << ": count "
          << count << ", height " << height << ", first width "
          << (count > 0 ? run.widths[0] & 0xFFFF : 0) << ", trial " << trial;
    }
  }
};

TEST_P(VectorBoxAverageTest, WritesTheScalarBytes) { CompareRandomRuns(false, 160); }

TEST_P(VectorBoxAverageTest, EdgeWritesTheScalarBytes) { CompareRandomRuns(true, 120); }

// Flat 255 over the largest boxes whose sums fill a 32-bit lane (255 * 257 * 65537 =
// 2^32 - 1) and just beyond, where the scalar averager takes over: no sum wraps. A stride
// of 0 lets one source row stand for every row.
TEST_P(VectorBoxAverageTest, LargestBoxesDoNotWrap) {
  const auto [target, unit] = GetParam();
  const simd::VectorKernels& kernels = simd::KernelsOf(target);
  const std::uint32_t width = 257;
  const std::vector<unsigned char> src(std::size_t{width + 1} * unit.srcBytes, 255);
  const SrcOffset offsets[] = {0, 0, SrcOffset(unit.srcBytes)};
  const std::uint32_t widths[] = {width, width + 1, width};
  for (std::int32_t height : {65537, 65538}) {
    std::vector<unsigned char> dst(3 * unit.dstBytes, 0x11);
    kernels.boxAverage[unit.index](dst.data(), src.data(), offsets, widths, 3, 0, height);
    for (int pixel = 0; pixel < 3; ++pixel) {
      for (int b = 0; b < unit.dstBytes; ++b) {
        EXPECT_EQ(dst[pixel * unit.dstBytes + b], b < 3 ? 255 : 0x11)
            << simd::TargetName(target) << " " << unit.name << " height " << height;
      }
    }
  }
  // The tallest edge box: 257 x 65535 pixels, fully covered, blended toward black and white.
  for (unsigned char shade : {0, 255}) {
    const unsigned char background[4] = {shade, shade, shade, shade};
    std::vector<unsigned char> dst(3 * unit.dstBytes, 0x11);
    kernels.boxAverageEdge[unit.index](dst.data(), src.data(), offsets, widths, 3, 0, 0xFFFF,
                                       background);
    EXPECT_EQ(dst[0], shade == 0 ? 254 : 255) << simd::TargetName(target) << " " << unit.name;
    EXPECT_EQ(dst[unit.dstBytes + 2], shade == 0 ? 254 : 255);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorBoxAverageTest,
                         testing::ValuesIn(test::EveryTargetWith<Unit>(kUnits)),
                         test::TargetAndItemName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorBoxAverageTest);

}  // namespace
}  // namespace viru
