// The SSE2 target (the x86-64 baseline): the kernels of vector_kernels.inc on 128-bit
// registers (vector_ops_sse2.inc). Compiled with -msse2 only.
#include <emmintrin.h>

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

// The register operations that every shared .inc file includes.
#define VIRU_TARGET_OPS "vector_ops_sse2.inc"

namespace viru::sse2 {
namespace {

#include "vector_kernels.inc"

}  // namespace
}  // namespace viru::sse2

namespace viru::simd {
const VectorKernels kSse2Kernels = sse2::kKernels;
}  // namespace viru::simd
