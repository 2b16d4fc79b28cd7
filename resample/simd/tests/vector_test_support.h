// What the vector differential tests share: the targets this CPU runs, a scope that caps
// the library's choice of target, and seeded random bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "vector_kernels.h"

namespace viru::simd {

// Test parameters print as names, so that CTest's test names stay the same between builds.
inline void PrintTo(Target target, std::ostream* os) { *os << TargetName(target); }

}  // namespace viru::simd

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

// Every vector target this CPU runs paired with every item: the parameters of a test that
// runs each item on each target.
template <class Item, class Items>
std::vector<std::tuple<simd::Target, Item>> EveryTargetWith(const Items& items) {
  std::vector<std::tuple<simd::Target, Item>> cases;
  for (simd::Target target : VectorTargets()) {
    for (const Item& item : items) cases.emplace_back(target, item);
  }
  return cases;
}

// An item's part of a test name: its `name`, or the NameOf overload beside its type.
template <class Item>
requires requires(const Item& item) { item.name; }
std::string NameOf(const Item& item) { return item.name; }

// Names a case of EveryTargetWith: the target, then the item.
struct TargetAndItemName {
  template <class Item>
  std::string operator()(const testing::TestParamInfo<std::tuple<simd::Target, Item>>& info) const {
    return TargetLabel(std::get<0>(info.param)) + "_" + NameOf(std::get<1>(info.param));
  }
};

// Caps the library's target for the scope's lifetime.
class TargetCap {
 public:
  explicit TargetCap(simd::Target target) { simd::CapTargetForTesting(target); }
  ~TargetCap() { simd::CapTargetForTesting(simd::Target::kAvx2); }
  TargetCap(const TargetCap&) = delete;
  TargetCap& operator=(const TargetCap&) = delete;
};

// Bytes past a row before the next one when a source is a window of a wider picture.
inline constexpr std::size_t kWindowPadding = 1024;

inline void FillRandom(unsigned char* bytes, std::size_t size, std::mt19937& rng) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(rng());
}

}  // namespace viru::test
