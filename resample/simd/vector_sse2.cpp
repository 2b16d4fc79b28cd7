// The SSE2 target (the x86-64 baseline): the kernels of vector_kernels.inc on 128-bit
// registers, two 4-lane pixels at a time. Compiled with -msse2 only.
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

namespace viru::sse2 {
namespace {

using simd::VectorKernels;

#include "vector_lanes.inc"

struct Ops {
  using V = __m128i;
  static constexpr std::uint32_t kPixels = 2;

  static V Zero() { return _mm_setzero_si128(); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V ShiftRight(V v, int n) { return _mm_srl_epi16(v, _mm_cvtsi32_si128(n)); }
  static V ShiftRight(V v, __m128i count) { return _mm_srl_epi16(v, count); }

  static V LoadPixels(const std::uint16_t* const* base, std::uint32_t step) {
    const V p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base[0] + step));
    const V p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base[1] + step));
    return _mm_unpacklo_epi64(p0, p1);
  }
  static void PackPixels(V v, std::uint32_t* out) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(v, v));
  }

  static constexpr std::size_t kLanes = 8;
  static V LoadLanes(const std::uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void PackLanes(V low, V high, unsigned char* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
  }

  static constexpr std::size_t kColumnBlock = 16;
  static void SumColumnBlock(const unsigned char* top, std::size_t srcStride, std::uint32_t height,
                             std::uint16_t* sums) {
    const V zero = _mm_setzero_si128();
    V low = zero, high = zero;
    for (std::uint32_t r = 0; r < height; ++r, top += srcStride) {
      const V bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
      low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
      high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 8), high);
  }

  static constexpr std::size_t kBlendBlock = 16;
  static void BlendBlock(unsigned char* dst, const unsigned char* top, const unsigned char* bottom,
                         int weight) {
    const V zero = _mm_setzero_si128();
    const V w = _mm_set1_epi16(static_cast<short>(weight));
    const V a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const V b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const V low = BlendLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), w);
    const V high = BlendLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
  }
};

#include "vector_averagers.inc"
#include "vector_kernels.inc"
// The single-channel kernels share the helpers above.
#include "vector_gray.inc"
// After the kernels: the converters use their channel helpers.
#include "vector_converters.inc"

}  // namespace
}  // namespace viru::sse2

namespace viru::simd {
const VectorKernels kSse2Kernels = sse2::WithGrayKernels(sse2::kKernelsWithConverters);
}  // namespace viru::simd
