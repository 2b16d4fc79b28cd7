// The four box units as the tests see them: pixel sizes, what byte 3 of a 4-byte
// destination pixel receives from the kernels, which series set the kernels use, and the
// unit's compiled head and row dispatcher. The values are stated here, not taken from the
// units' own constants, so a unit built with the wrong parameters fails its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "box_reference.h"
#include "box_resize.h"

namespace viru::test {

enum class KernelByte3 { kNone, kOpaque, kSourceAverage };

struct UnitUnderTest {
  const char* name;
  int srcBytes;
  int dstBytes;
  KernelByte3 byte3;
  bool withTwelveBySixteen;
  BoxRowFn row;
  void (*head)(BoxJob);
};

inline const UnitUnderTest kUnitsUnderTest[] = {
    {"24To24", 3, 3, KernelByte3::kNone, true, &BoxRow24To24, &BoxResize24To24},
    {"24To32", 3, 4, KernelByte3::kOpaque, true, &BoxRow24To32, &BoxResize24To32},
    {"32To24", 4, 3, KernelByte3::kNone, true, &BoxRow32To24, &BoxResize32To24},
    {"32To32", 4, 4, KernelByte3::kSourceAverage, false, &BoxRow32To32, &BoxResize32To32},
};

inline std::ostream& operator<<(std::ostream& out, const UnitUnderTest& unit) {
  return out << unit.name;
}

// For INSTANTIATE_TEST_SUITE_P: names the instance after its unit.
struct UnitName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

// What a kernel stores for the box: bytes 0 to dstBytes - 1. A zero-width box is a zero
// pixel, byte 3 included.
inline std::array<unsigned char, 4> KernelPixel(const UnitUnderTest& unit, const SourceView& source,
                                                std::size_t origin, int boxRows, int boxColumns) {
  std::array<unsigned char, 4> pixel{};
  if (boxColumns == 0) return pixel;
  for (int c = 0; c < 3; ++c) {
    pixel[c] = KernelChannel(source, origin, boxRows, boxColumns, c, unit.withTwelveBySixteen);
  }
  if (unit.byte3 == KernelByte3::kOpaque) pixel[3] = 0xFF;
  if (unit.byte3 == KernelByte3::kSourceAverage) {
    pixel[3] = KernelChannel(source, origin, boxRows, boxColumns, 3, unit.withTwelveBySixteen);
  }
  return pixel;
}

}  // namespace viru::test
