// The vector twins of the row converters and of the 32-bit identity path's vertical blend,
// found by the scalar function's address like the row kernels' (row_kernel_twins.cpp).
#include <array>

#include "row_converters.h"
#include "row_kernels_32.h"
#include "vector_kernels.h"

namespace viru::simd {
namespace {

// Indexed by PairIndexOf; equal formats copy their rows and have no converter.
constexpr std::array<RowConverterFn, kColourPairCount> kScalarConverters = {
    nullptr, &ConvertRow24To32,   &ConvertRow24To565, &ConvertRow24To555, &ConvertRow32To24,
    nullptr, &ConvertRow32To565,  &ConvertRow32To555, &ConvertRow565To24, &ConvertRow565To32,
    nullptr, &ConvertRow565To555, &ConvertRow555To24, &ConvertRow555To32, &ConvertRow555To565,
    nullptr,
};

}  // namespace

RowConverterFn FasterRowConverter(RowConverterFn scalar) {
  const VectorKernels& kernels = ChosenKernels();
  for (int pair = 0; pair < kColourPairCount; ++pair) {
    if (scalar == kScalarConverters[pair] && kernels.convertRow[pair] != nullptr) {
      return kernels.convertRow[pair];
    }
  }
  return scalar;
}

RowVertDirectFn FasterRowVertDirect(RowVertDirectFn scalar) {
  const RowVertDirectFn faster = ChosenKernels().vertDirect32To32;
  return scalar == &RowVertDirect32To32 && faster != nullptr ? faster : scalar;
}

}  // namespace viru::simd
