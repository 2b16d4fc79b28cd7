// The AVX2 target: the kernels of vector_kernels.inc on 256-bit registers
// (vector_ops_avx2.inc). Compiled with -mavx2 only; reached only when the CPU has AVX2.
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

// The register operations that every shared .inc file includes.
#define VIRU_TARGET_OPS "vector_ops_avx2.inc"

namespace viru::avx2 {
namespace {

#include "vector_kernels.inc"

}  // namespace
}  // namespace viru::avx2

namespace viru::simd {
const VectorKernels kAvx2Kernels = avx2::kKernels;
}  // namespace viru::simd
