// The bilinear and horizontal row kernels of every vector target against each pair's
// scalar kernel: runs of 0 to several registers of pixels plus a tail, random columns and
// weights (bytes alike and bytes differing), every misalignment, strides of both signs,
// and the rows reaching the guard page at the source's front or back, so that a load of
// one byte past the last pixel used faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "page_guarded_buffer.h"
#include "row_kernel.h"
#include "row_kernels_24.h"
#include "row_kernels_24_32.h"
#include "row_kernels_32.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using test::GuardSide;
using test::PageGuardedBuffer;

struct Kernel {
  const char* name;
  std::uint32_t srcBytes, dstBytes;
  bool readsDown;
  RowKernel24 scalar;
  simd::RowKernelFn (*vector)(const simd::VectorKernels&);
};
template <simd::BoxUnitIndex kPair>
simd::RowKernelFn BilinearOf(const simd::VectorKernels& k) { return k.bilinear[kPair]; }
template <simd::BoxUnitIndex kPair>
simd::RowKernelFn HorizontalOf(const simd::VectorKernels& k) { return k.horizontal[kPair]; }

const Kernel kKernels[] = {
    {"Bilinear24To24", 3, 3, true, RowBilinear24To24, &BilinearOf<simd::kBox24To24>},
    {"Bilinear24To32", 3, 4, true, RowBilinear24To32, &BilinearOf<simd::kBox24To32>},
    {"Bilinear32To24", 4, 3, true, RowBilinear32To24, &BilinearOf<simd::kBox32To24>},
    {"Bilinear32To32", 4, 4, true, RowBilinear32To32, &BilinearOf<simd::kBox32To32>},
    {"Horz24To24", 3, 3, false, RowHorz24To24, &HorizontalOf<simd::kBox24To24>},
    {"Horz24To32", 3, 4, false, RowHorz24To32, &HorizontalOf<simd::kBox24To32>},
    {"Horz32To24", 4, 3, false, RowHorz32To24, &HorizontalOf<simd::kBox32To24>},
    {"Horz32To32", 4, 4, false, RowHorz32To32, &HorizontalOf<simd::kBox32To32>},
};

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
      const bool upward = (trial / 2) % 2 == 1;
      const std::uint32_t srcWidth = 2 + rng() % 40;
      const std::size_t rowBytes = std::size_t{srcWidth} * kernel.srcBytes;
      const std::size_t stride = rowBytes + rng() % 5;
      const std::size_t rows = kernel.readsDown ? 2 : 1;
      const std::size_t lead = rng() % 32;
      PageGuardedBuffer src(lead + (rows - 1) * stride + rowBytes, side);
      test::FillRandom(src.data(), src.size(), rng);
      // Upward: the first row lies above the second in memory order reversed.
      const unsigned char* srcRow = src.data() + lead + (upward ? (rows - 1) * stride : 0);
      const std::size_t passedStride = upward ? std::size_t{0} - stride : stride;

      std::vector<SrcOffset> offsets(count);
      std::vector<std::uint32_t> entries(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        // Some columns on the last pair of source pixels, so R is the row's last pixel.
        const std::uint32_t column = trial < 2 ? srcWidth - 2 : rng() % (srcWidth - 1);
        offsets[i] = SrcOffset{column} * kernel.srcBytes;
        entries[i] = trial == 3 ? static_cast<std::uint32_t>(rng())
                                : (rng() % 256) * 0x01010101u;
      }
      const std::uint32_t rowEntry =
          trial == 5 ? static_cast<std::uint32_t>(rng()) : (rng() % 256) * 0x01010101u;

      const std::size_t dstLead = rng() % 32;
      const std::size_t dstSize = dstLead + std::size_t{count} * kernel.dstBytes;
      PageGuardedBuffer expected(dstSize, side), actual(dstSize, side);
      test::FillRandom(expected.data(), dstSize, rng);
      std::memcpy(actual.data(), expected.data(), dstSize);
      kernel.scalar(expected.data() + dstLead, srcRow, background, offsets.data(),
                    entries.data(), passedStride, rowEntry, count);
      vector(actual.data() + dstLead, srcRow, background, offsets.data(), entries.data(),
             passedStride, rowEntry, count);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << kernel.name << ": count " << count
          << ", trial " << trial;
    }
  }
}

std::vector<std::tuple<simd::Target, Kernel>> Cases() {
  std::vector<std::tuple<simd::Target, Kernel>> cases;
  for (simd::Target target : test::VectorTargets()) {
    for (const Kernel& kernel : kKernels) cases.emplace_back(target, kernel);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    EveryTarget, VectorRowKernelTest, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<std::tuple<simd::Target, Kernel>>& info) {
      return std::string(simd::TargetName(std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorRowKernelTest);

}  // namespace
}  // namespace viru
