// The choice of vector target: asked of the CPU once, then read by every call. The
// baseline of x86-64 is SSE2, so that target is always there on it; AVX2 needs both the
// CPU flag and an operating system that saves the wide registers, which the compiler's
// CPU test checks. A host may cap the choice with the environment variable VIRU_SIMD
// (scalar, sse2 or avx2), read once, to rule the vector paths out while it chases a
// fault; any other value leaves the choice alone.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "target_tables.h"
#include "vector_kernels.h"

namespace viru::simd {
namespace {

constexpr VectorKernels kScalarKernels{};

Target DetectBestTarget() {
#if defined(VIRU_X86_TARGETS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Target::kAvx2;
  return Target::kSse2;
#else
  return Target::kScalar;
#endif
}

Target BestTarget() {
  static const Target best = DetectBestTarget();
  return best;
}

// The widest target a call may take: the best one, capped by VIRU_SIMD, read once.
Target Limit() {
  static const Target limit = [] {
    Target target = BestTarget();
    if (const char* name = std::getenv("VIRU_SIMD")) {
      for (Target named : {Target::kScalar, Target::kSse2, Target::kAvx2}) {
        if (std::strcmp(name, TargetName(named)) == 0 && named < target) target = named;
      }
    }
    return target;
  }();
  return limit;
}

std::atomic<Target> cap{Target::kAvx2};

}  // namespace

const char* TargetName(Target target) {
  switch (target) {
    case Target::kScalar: return "scalar";
    case Target::kSse2: return "sse2";
    case Target::kAvx2: return "avx2";
  }
  return "?";
}

const VectorKernels& KernelsOf(Target target) {
#if defined(VIRU_X86_TARGETS)
  if (target == Target::kSse2) return kSse2Kernels;
  if (target == Target::kAvx2) return kAvx2Kernels;
#endif
  (void)target;
  return kScalarKernels;
}

bool TargetAvailable(Target target) { return target <= BestTarget(); }

Target ChosenTarget() {
  const Target limit = Limit(), capped = cap.load(std::memory_order_relaxed);
  return capped < limit ? capped : limit;
}

void CapTargetForTesting(Target target) { cap.store(target, std::memory_order_relaxed); }

}  // namespace viru::simd
