// The bilinear, horizontal and nearest row kernels of every vector target against each colour
// pair's scalar kernel: runs of 0 to several registers of pixels plus a tail, random columns and
// weights (bytes alike and bytes differing), every misalignment, packed rows and rows of a wider
// picture, and the rows reaching the guard page at the source's front or back, so that a load of
// one byte past the last pixel used faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "guarded_buffer.h"
#include "pixel_formats.h"
#include "row_kernel.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

struct Kernel {
  std::string name;
  std::uint32_t srcBytes, dstBytes;
  bool readsRight, readsDown;
  RowKernelFn scalar;
  simd::RowKernelFn (*vector)(const simd::VectorKernels&);
  // The columns read touching pixel pairs, column i starting 2i pixels after column 0.
  bool touchingPairs = false;
};
void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

template <int kPair>
simd::RowKernelFn BilinearOf(const simd::VectorKernels& k) {
  return k.bilinear[kPair];
}
template <int kPair>
simd::RowKernelFn NearestOf(const simd::VectorKernels& k) {
  return k.nearest[kPair];
}
template <int kPair>
simd::RowKernelFn HorizontalOf(const simd::VectorKernels& k) {
  return k.horizontal[kPair];
}

template <int kPair>
simd::RowKernelFn BilinearOfTouchingPairsOf(const simd::VectorKernels& k) {
  return k.bilinearOfTouchingPairs[kPair];
}

template <int kPair, RowKernelKind kEdge>
simd::RowKernelFn EdgeOf(const simd::VectorKernels& k) {
  return k.edge[EdgeIndexOf(kEdge)][kPair];
}

template <class Src, class Dst, simd::ColourFormat kSrc, simd::ColourFormat kDst>
void AddPair(std::vector<Kernel>& kernels, const char* name) {
  constexpr int kPair = simd::PairIndexOf(kSrc, kDst);
  kernels.push_back({std::string("Bilinear") + name, Src::kBytes, Dst::kBytes, true, true,
                     row::Kernels<Src, Dst>::kBilinear, &BilinearOf<kPair>});
  kernels.push_back({std::string("Horz") + name, Src::kBytes, Dst::kBytes, true, false,
                     row::Kernels<Src, Dst>::kHorizontal, &HorizontalOf<kPair>});
  kernels.push_back({std::string("Nearest") + name, Src::kBytes, Dst::kBytes, false, false,
                     row::Kernels<Src, Dst>::kNearest, &NearestOf<kPair>});
  // The edge kernels, which blend toward the background (all but Vertical).
  using K = row::Kernels<Src, Dst>;
  const auto addEdge = [&](const char* edge, bool right, bool down, RowKernelFn scalar,
                           simd::RowKernelFn (*vector)(const simd::VectorKernels&)) {
    kernels.push_back(
        {edge + std::string(name), Src::kBytes, Dst::kBytes, right, down, scalar, vector});
  };
  addEdge("Corner", false, false, K::kCorner, &EdgeOf<kPair, RowKernelKind::kCorner>);
  addEdge("CornerInTwoSteps", false, false, K::kCornerInTwoSteps,
          &EdgeOf<kPair, RowKernelKind::kCornerInTwoSteps>);
  addEdge("AlongThenBackground", true, false, K::kAlongThenBackground,
          &EdgeOf<kPair, RowKernelKind::kAlongThenBackground>);
  addEdge("BackgroundThenAcross", false, true, K::kBackgroundThenAcross,
          &EdgeOf<kPair, RowKernelKind::kBackgroundThenAcross>);
  addEdge("AcrossThenBackground", false, true, K::kAcrossThenBackground,
          &EdgeOf<kPair, RowKernelKind::kAcrossThenBackground>);
  addEdge("Vertical", false, true, K::kVertical, &EdgeOf<kPair, RowKernelKind::kVertical>);
  kernels.push_back({std::string("BilinearOfTouchingPairs") + name, Src::kBytes, Dst::kBytes, true,
                     true, row::Kernels<Src, Dst>::kBilinear, &BilinearOfTouchingPairsOf<kPair>,
                     true});
}

template <class Src, simd::ColourFormat kSrc>
void AddPairsFrom(std::vector<Kernel>& kernels, const std::string& from) {
  using F = simd::ColourFormat;
  AddPair<Src, Rgb24, kSrc, F::kRgb24>(kernels, (from + "To24").c_str());
  AddPair<Src, Rgb32, kSrc, F::kRgb32>(kernels, (from + "To32").c_str());
  AddPair<Src, Rgb565, kSrc, F::kRgb565>(kernels, (from + "To565").c_str());
  AddPair<Src, Rgb555, kSrc, F::kRgb555>(kernels, (from + "To555").c_str());
}

// The row-kernel template's bilinear, horizontal and nearest kernels of all sixteen colour
// pairs, which every pair's named RowBilinear, RowHorz and RowNearest are.
std::vector<Kernel> AllKernels() {
  using F = simd::ColourFormat;
  std::vector<Kernel> kernels;
  AddPairsFrom<Rgb24, F::kRgb24>(kernels, "24");
  AddPairsFrom<Rgb32, F::kRgb32>(kernels, "32");
  AddPairsFrom<Rgb565, F::kRgb565>(kernels, "565");
  AddPairsFrom<Rgb555, F::kRgb555>(kernels, "555");
  return kernels;
}

class VectorRowKernelTest : public testing::TestWithParam<std::tuple<simd::Target, Kernel>> {};

TEST_P(VectorRowKernelTest, WritesTheScalarBytes) {
  const auto [target, kernel] = GetParam();
  const simd::RowKernelFn vector = kernel.vector(simd::KernelsOf(target));
  ASSERT_NE(vector, nullptr);
  std::mt19937 rng(99);
  const unsigned char background[4] = {9, 8, 7, 6};
  for (std::uint32_t count = 0; count <= 37; ++count) {
    for (int trial = 0; trial < 8; ++trial) {
      const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const bool wide = (trial / 2) % 2 == 1;
      // Touching pairs end on the row's last pixel on even trials.
      const std::uint32_t firstPair = rng() % 5;
      const std::uint32_t srcWidth =
          kernel.touchingPairs ? firstPair + 2 * std::max(count, 1u) + trial % 2 : 2 + rng() % 40;
      const std::size_t rowBytes = std::size_t{srcWidth} * kernel.srcBytes;
      const std::size_t stride = rowBytes + (wide ? test::kWindowPadding : 0) + rng() % 5;
      const std::size_t rows = kernel.readsDown ? 2 : 1;
      const std::size_t lead = rng() % 32;
      GuardedBuffer src(lead + (rows - 1) * stride + rowBytes, side);
      test::FillRandom(src.data(), src.size(), rng);
      const unsigned char* srcRow = src.data() + lead;

      std::vector<SrcOffset> offsets(count);
      std::vector<std::uint32_t> entries(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        // Some columns on the last pair of source pixels, so R is the row's last pixel.
        const std::uint32_t lastColumn = kernel.readsRight ? srcWidth - 2 : srcWidth - 1;
        std::uint32_t column = trial < 2 ? lastColumn : rng() % (lastColumn + 1);
        if (kernel.touchingPairs) column = firstPair + 2 * i;
        offsets[i] = SrcOffset{column} * kernel.srcBytes;
        entries[i] = trial == 3 ? static_cast<std::uint32_t>(rng()) : (rng() % 256) * 0x01010101u;
      }
      const std::uint32_t rowEntry =
          trial == 5 ? static_cast<std::uint32_t>(rng()) : (rng() % 256) * 0x01010101u;

      const std::size_t dstLead = rng() % 32;
      const std::size_t dstSize = dstLead + std::size_t{count} * kernel.dstBytes;
      GuardedBuffer expected(dstSize, side), actual(dstSize, side);
      test::FillRandom(expected.data(), dstSize, rng);
      std::memcpy(actual.data(), expected.data(), dstSize);
      kernel.scalar(expected.data() + dstLead, srcRow, background, offsets.data(), entries.data(),
                    stride, rowEntry, count);
      vector(actual.data() + dstLead, srcRow, background, offsets.data(), entries.data(), stride,
             rowEntry, count);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << kernel.name << ": count " << count << ", trial "
          << trial;
    }
  }
}

// Every kernel on every target, but for the touching-pairs kernels of 3-byte sources on
// SSE2: they take byte shuffles, which SSE2 lacks, so that target has none.
std::vector<std::tuple<simd::Target, Kernel>> KernelCases() {
  std::vector<std::tuple<simd::Target, Kernel>> cases;
  for (const auto& [target, kernel] : test::EveryTargetWith<Kernel>(AllKernels())) {
    if (kernel.touchingPairs && kernel.srcBytes == 3 && target == simd::Target::kSse2) continue;
    cases.emplace_back(target, kernel);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorRowKernelTest, testing::ValuesIn(KernelCases()),
                         test::TargetAndItemName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorRowKernelTest);

}  // namespace
}  // namespace viru
