// The AVX2 target: the kernels of vector_kernels.inc on 256-bit registers, four 4-lane
// pixels at a time. Compiled with -mavx2 only; reached only when the CPU has AVX2.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "box_average.h"
#include "box_unit.h"
#include "division_series.h"
#include "target_tables.h"
#include "vector_kernels.h"

namespace viru::avx2 {
namespace {

using simd::VectorKernels;

// This target's own copy of the formats' loads and stores and of the formulas.
#include "pixel_formulas.inc"
#include "vector_lanes.inc"
// The target's register operations, then the kernels written in terms of them.
#include "vector_ops_avx2.inc"

#include "vector_averagers.inc"
#include "vector_kernels.inc"
// The single-channel kernels share the helpers above.
#include "vector_gray.inc"
// After the kernels: the converters use their channel helpers.
#include "vector_converters.inc"

}  // namespace
}  // namespace viru::avx2

namespace viru::simd {
const VectorKernels kAvx2Kernels = avx2::WithGrayKernels(avx2::kKernelsWithConverters);
}  // namespace viru::simd
