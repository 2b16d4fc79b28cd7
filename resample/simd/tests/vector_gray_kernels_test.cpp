// The single-channel 8-bit kernels of every vector target against their scalar twins:
// runs of 0 to several registers of pixels plus a tail, random columns and weights, every
// misalignment of source and destination, packed rows and rows of a wider picture, and the rows
// touching the guard page at the source's front or back, with columns on the row's first or last
// pair, so that a load of one byte outside the bytes used faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "guarded_buffer.h"
#include "row_kernel.h"
#include "row_kernels_8.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

enum class GrayKernel { kBilinear, kHorizontal, kGather };
constexpr GrayKernel kGrayKernels[] = {GrayKernel::kBilinear, GrayKernel::kHorizontal,
                                       GrayKernel::kGather};

struct Row {
  const unsigned char* src;
  std::size_t stride;
  const std::uint32_t* indices;
  const std::uint8_t* weights;
  std::uint32_t rowEntry, count;
};

// The scalar twin: the driver's kernels, and the two-pass interior's horizontal loop.
void RunScalar(GrayKernel kernel, unsigned char* dst, const Row& r) {
  switch (kernel) {
    case GrayKernel::kBilinear:
      RowBilinear8To8(dst, r.src, r.indices, r.weights, r.stride, r.rowEntry, r.count);
      return;
    case GrayKernel::kHorizontal:
      for (std::uint32_t i = 0; i < r.count; ++i) {
        const unsigned char* p = r.src + r.indices[i];
        dst[i] = static_cast<unsigned char>(blend(p[0], p[1], r.weights[i]));
      }
      return;
    case GrayKernel::kGather: RowGather8To8(dst, r.src, r.indices, r.count); return;
  }
}

// Whether the target has the kernel; a null entry is a failure for the targets that
// define the single-channel kernels.
bool RunVector(GrayKernel kernel, const simd::GrayKernels& k, unsigned char* dst, const Row& r) {
  switch (kernel) {
    case GrayKernel::kBilinear:
      if (k.bilinear == nullptr) return false;
      k.bilinear(dst, r.src, r.indices, r.weights, r.stride, r.rowEntry, r.count);
      return true;
    case GrayKernel::kHorizontal:
      if (k.horizontal == nullptr) return false;
      k.horizontal(dst, r.src, r.indices, r.weights, r.count);
      return true;
    case GrayKernel::kGather:
      if (k.gather == nullptr) return false;
      k.gather(dst, r.src, r.indices, r.count);
      return true;
  }
  return false;
}

const char* NameOf(GrayKernel kernel) {
  switch (kernel) {
    case GrayKernel::kBilinear: return "Bilinear";
    case GrayKernel::kHorizontal: return "Horizontal";
    case GrayKernel::kGather: return "Gather";
  }
  return "?";
}
void PrintTo(GrayKernel kernel, std::ostream* os) { *os << NameOf(kernel); }

class VectorGrayKernelTest : public testing::TestWithParam<std::tuple<simd::Target, GrayKernel>> {};

TEST_P(VectorGrayKernelTest, WritesTheScalarBytes) {
  const auto [target, kernel] = GetParam();
  const simd::GrayKernels& kernels = simd::KernelsOf(target).gray;
  const bool readsRight = kernel != GrayKernel::kGather;
  const bool readsDown = kernel == GrayKernel::kBilinear;
  std::mt19937 rng(31);
  for (std::uint32_t count = 0; count <= 100; ++count) {
    for (int trial = 0; trial < 9; ++trial) {
      // Trials 0-1: every column on the row's last pixels, the source ending at the guard
      // page; 2-3: every column on its first, the source starting at the guard page; 6-8:
      // columns two apart, as halving makes them, ending on the row's last pixels (6),
      // starting on its first (7), and with one column out of step (8).
      const GuardSide side = trial % 2 == 0 ? GuardSide::kBack : GuardSide::kFront;
      const bool atEnd = trial < 2, atStart = trial == 2 || trial == 3 || trial == 7;
      const bool touching = trial >= 6;
      const bool wide = (trial / 2) % 2 == 1;
      const std::uint32_t srcWidth = touching ? 2 * count + 2 + rng() % 8 : 2 + rng() % 120;
      const std::size_t stride = srcWidth + (wide ? test::kWindowPadding : 0) + rng() % 5;
      const std::size_t rows = readsDown ? 2 : 1;
      const std::size_t lead = atStart ? 0 : rng() % 32;
      GuardedBuffer src(lead + (rows - 1) * stride + srcWidth, atStart ? GuardSide::kFront : side);
      test::FillRandom(src.data(), src.size(), rng);
      const unsigned char* srcRow = src.data() + lead;

      const std::uint32_t lastColumn = readsRight ? srcWidth - 2 : srcWidth - 1;
      std::vector<std::uint32_t> indices(count);
      std::vector<std::uint8_t> weights(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        indices[i] = atEnd ? lastColumn : atStart ? 0 : rng() % (lastColumn + 1);
        weights[i] = static_cast<std::uint8_t>(rng());
      }
      if (touching && count > 0) {
        const std::uint32_t lastStart = lastColumn - 2 * (count - 1);
        const std::uint32_t start = trial == 6 ? lastStart : trial == 7 ? 0 : rng() % lastStart;
        for (std::uint32_t i = 0; i < count; ++i) indices[i] = start + 2 * i;
        if (trial == 8) indices[rng() % count] = rng() % (lastColumn + 1);
      }
      const std::uint32_t rowEntry =
          trial == 5 ? static_cast<std::uint32_t>(rng()) : (rng() % 256) * 0x01010101u;
      const Row row{srcRow, stride, indices.data(), weights.data(), rowEntry, count};

      const std::size_t dstLead = rng() % 32;
      const std::size_t dstSize = dstLead + count;
      GuardedBuffer expected(dstSize, side), actual(dstSize, side);
      test::FillRandom(expected.data(), dstSize, rng);
      std::memcpy(actual.data(), expected.data(), dstSize);
      RunScalar(kernel, expected.data() + dstLead, row);
      ASSERT_TRUE(RunVector(kernel, kernels, actual.data() + dstLead, row))
          << simd::TargetName(target) << " has no " << NameOf(kernel);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), dstSize))
          << simd::TargetName(target) << " " << NameOf(kernel) << ": count " << count << ", trial "
          << trial;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryTarget, VectorGrayKernelTest,
                         testing::ValuesIn(test::EveryTargetWith<GrayKernel>(kGrayKernels)),
                         test::TargetAndItemName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorGrayKernelTest);

}  // namespace
}  // namespace viru
