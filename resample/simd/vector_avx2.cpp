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

#include "vector_lanes.inc"

struct Ops {
  using V = __m256i;
  static constexpr std::uint32_t kPixels = 4;

  static V Zero() { return _mm256_setzero_si256(); }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V ShiftRight(V v, int n) { return _mm256_srl_epi16(v, _mm_cvtsi32_si128(n)); }
  static V ShiftRight(V v, __m128i count) { return _mm256_srl_epi16(v, count); }

  static __m128i LoadTwo(const std::uint16_t* a, const std::uint16_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  }
  static V LoadPixels(const std::uint16_t* const* base, std::uint32_t step) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadTwo(base[0] + step, base[1] + step)),
                                   LoadTwo(base[2] + step, base[3] + step), 1);
  }
  static void PackPixels(V v, std::uint32_t* out) {
    // Packing works within each 128-bit half: pixels 0-1 land in bytes 0-7 of the low
    // half, pixels 2-3 in bytes 0-7 of the high half.
    const V packed = _mm256_packus_epi16(v, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2), _mm256_extracti128_si256(packed, 1));
  }

  static constexpr std::size_t kLanes = 16;
  static V LoadLanes(const std::uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void PackLanes(V low, V high, unsigned char* out) {
    // packus interleaves the halves: put the 64-bit quarters back in order.
    const V packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
  }

  static constexpr std::size_t kColumnBlock = 32;
  static void SumColumnBlock(const unsigned char* top, std::size_t srcStride, std::uint32_t height,
                             std::uint16_t* sums) {
    V low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    for (std::uint32_t r = 0; r < height; ++r, top += srcStride) {
      low = _mm256_add_epi16(
          low, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top))));
      high = _mm256_add_epi16(
          high, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 16))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 16), high);
  }

  static constexpr std::size_t kBlendBlock = 32;
  static void BlendBlock(unsigned char* dst, const unsigned char* top, const unsigned char* bottom,
                         int weight) {
    const V w = _mm256_set1_epi16(static_cast<short>(weight));
    const auto load = [](const unsigned char* p) {
      return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    const V low = BlendLanes(load(top), load(bottom), w);
    const V high = BlendLanes(load(top + 16), load(bottom + 16), w);
    // packus interleaves the halves: put the 64-bit quarters back in order.
    const V packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), packed);
  }
};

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
