// What the vector differential tests share: the targets this CPU runs, a scope that caps
// the library's choice of target, and seeded random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vector_kernels.h"

namespace viru::test {

// The vector targets that this build and this CPU can run (the scalar target excluded).
inline std::vector<simd::Target> VectorTargets() {
  std::vector<simd::Target> targets;
  for (simd::Target t : {simd::Target::kSse2, simd::Target::kAvx2}) {
    if (simd::TargetAvailable(t)) targets.push_back(t);
  }
  return targets;
}

inline std::string TargetLabel(simd::Target target) { return simd::TargetName(target); }

// Caps the library's target for the scope's lifetime.
class TargetCap {
 public:
  explicit TargetCap(simd::Target target) { simd::CapTargetForTesting(target); }
  ~TargetCap() { simd::CapTargetForTesting(simd::Target::kAvx2); }
  TargetCap(const TargetCap&) = delete;
  TargetCap& operator=(const TargetCap&) = delete;
};

inline void FillRandom(unsigned char* bytes, std::size_t size, std::mt19937& rng) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(rng());
}

}  // namespace viru::test
