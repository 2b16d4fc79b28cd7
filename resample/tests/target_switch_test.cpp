// The hosts' switch: VIRU_SIMD (scalar, sse2 or avx2) caps the vector target the library
// chooses. CTest runs this test once per target with the variable set, and once without.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "row_kernel.h"
#include "vector_kernels.h"

namespace viru {
namespace {

using K24 = row::Kernels<Rgb24, Rgb24>;

simd::Target WidestAvailable() {
  for (simd::Target target : {simd::Target::kAvx2, simd::Target::kSse2}) {
    if (simd::TargetAvailable(target)) return target;
  }
  return simd::Target::kScalar;
}

TEST(TargetSwitch, TheEnvironmentCapsTheChosenTarget) {
  simd::Target expected = WidestAvailable();
  if (const char* name = std::getenv("VIRU_SIMD")) {
    for (simd::Target target : {simd::Target::kScalar, simd::Target::kSse2, simd::Target::kAvx2}) {
      if (std::strcmp(name, simd::TargetName(target)) == 0 && target < expected) expected = target;
    }
  }
  EXPECT_EQ(simd::TargetName(simd::ChosenTarget()), std::string(simd::TargetName(expected)));
  if (expected == simd::Target::kScalar) {
    // A call then runs the portable paths: no table entry, every lookup the kernel itself.
    EXPECT_EQ(simd::ChosenKernels().boxRow[0], nullptr);
    EXPECT_EQ(simd::FasterRowKernel(simd::ChosenKernels(), K24::kBilinear), K24::kBilinear.scalar);
  }
}

}  // namespace
}  // namespace viru
