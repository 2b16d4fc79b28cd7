// Linked into the driver tests: caps the library's vector target at the one named by
// VIRU_TEST_TARGET (scalar, sse2 or avx2), so that CTest runs the same tests once per
// target. Without the variable the library chooses as it does for a host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "vector_kernels.h"

namespace {

const bool kCapped = [] {
  const char* name = std::getenv("VIRU_TEST_TARGET");
  if (name == nullptr) return false;
  for (auto target :
       {viru::simd::Target::kScalar, viru::simd::Target::kSse2, viru::simd::Target::kAvx2}) {
    if (std::strcmp(name, viru::simd::TargetName(target)) == 0) {
      viru::simd::CapTargetForTesting(target);
      return true;
    }
  }
  std::fprintf(stderr, "VIRU_TEST_TARGET=%s names no target\n", name);
  std::abort();
}();

}  // namespace
