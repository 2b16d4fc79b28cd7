// Lanczos-3 resampling of 24-bit images, in two separable passes with fixed-point
// weights: first along rows into an image of the final width and the source's height,
// then along columns into the final image. When shrinking, the kernel is stretched by the
// scale, so every source pixel is weighed in (no aliasing of fine detail); when
// enlarging, it interpolates with its own 3-pixel reach. Each output pixel's weights are
// computed once per axis, cut to the image and normalised to sum to one, so that edges
// and flat areas keep their level.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image.h"

namespace rastera {
namespace {

// Weights in fixed point with 14 fraction bits: a weight fits a signed 16-bit lane (one
// is 16384), so the pass along columns multiplies and adds pairs of rows in one vector
// instruction, and 8-bit samples times weights whose absolute sum stays below 2 never
// leave a 32-bit sum. The rounding of a weight is below 1/32768, far below a level step.
constexpr int kFractionBits = 14;
constexpr int32_t kHalf = int32_t{1} << (kFractionBits - 1);
constexpr double kLobes = 3.0;

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double Lanczos3(double x) { return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0; }

// For every output position along one axis, the first source index and the fixed-point
// weights of the source samples from there on.
struct AxisWeights {
  std::vector<int32_t> first;
  std::vector<int32_t> count;
  int taps = 0;                  // weights stored per output position
  std::vector<int32_t> weights;  // count[i] used of taps, per output position
};

// in source samples, of which the first extent (at most in) show the picture: out covers
// [0, extent) of the source. A last sample that shows the picture only in part (a scaled
// JPEG decode's last column, whose block the encoder filled out by repeating the edge)
// stands for that part alone: it sits at the part's centre and weighs its share.
AxisWeights Weigh(int in, double extent, int out) {
  const double scale = extent / out;
  const double stretch = std::max(scale, 1.0);
  const double reach = kLobes * stretch;
  AxisWeights axis;
  axis.taps = static_cast<int>(std::ceil(reach)) * 2 + 1;
  axis.first.resize(static_cast<size_t>(out));
  axis.count.resize(static_cast<size_t>(out));
  axis.weights.assign(static_cast<size_t>(out) * axis.taps, 0);
  std::vector<double> exact(static_cast<size_t>(axis.taps));
  for (int i = 0; i < out; ++i) {
    // Pixel centres: output i covers source [i * scale, (i + 1) * scale).
    const double centre = (i + 0.5) * scale;
    const int lo = std::max(0, static_cast<int>(std::floor(centre - reach)));
    const int hi = std::min(in, static_cast<int>(std::ceil(centre + reach)));
    const int n = std::min(hi - lo, axis.taps);
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      double at = lo + k + 0.5, share = 1.0;
      if (lo + k == in - 1 && extent < in) at = (in - 1 + extent) / 2, share = extent - (in - 1);
      exact[static_cast<size_t>(k)] = share * Lanczos3((at - centre) / stretch);
      sum += exact[static_cast<size_t>(k)];
    }
    int32_t* w = &axis.weights[static_cast<size_t>(i) * axis.taps];
    int32_t total = 0, largest = 0;
    for (int k = 0; k < n; ++k) {
      w[k] = static_cast<int32_t>(
          std::lround(exact[static_cast<size_t>(k)] / sum * (int32_t{1} << kFractionBits)));
      total += w[k];
      if (w[k] > w[largest]) largest = k;
    }
    // The rounded weights sum to one exactly, so that flat areas keep their level.
    w[largest] += (int32_t{1} << kFractionBits) - total;
    axis.first[static_cast<size_t>(i)] = lo;
    axis.count[static_cast<size_t>(i)] = n;
  }
  return axis;
}

uint8_t ToByte(int32_t sum) {
  const int32_t v = (sum + kHalf) >> kFractionBits;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The first pass keeps what its lobes overshoot past 0 and 255 (a few hundred at most):
// clamped there, the second pass would spread the clipping, by up to 17 levels where an
// enlargement rings.
int16_t ToLevel(int32_t sum) { return static_cast<int16_t>((sum + kHalf) >> kFractionBits); }

// Along rows: each output pixel from its source pixels of the same row.
void ResampleRows(const int16_t* from, int fromWidth, int rows, const AxisWeights& axis,
                  uint8_t* to, int toWidth) {
  for (int y = 0; y < rows; ++y) {
    const int16_t* row = from + static_cast<size_t>(y) * fromWidth * 3;
    uint8_t* out = to + static_cast<size_t>(y) * toWidth * 3;
    for (int x = 0; x < toWidth; ++x) {
      const int32_t* w = &axis.weights[static_cast<size_t>(x) * axis.taps];
      const int16_t* p = row + static_cast<size_t>(axis.first[static_cast<size_t>(x)]) * 3;
      int32_t b = 0, g = 0, r = 0;
      for (int k = 0, n = axis.count[static_cast<size_t>(x)]; k < n; ++k, p += 3) {
        b += p[0] * w[k];
        g += p[1] * w[k];
        r += p[2] * w[k];
      }
      out[x * 3] = ToByte(b);
      out[x * 3 + 1] = ToByte(g);
      out[x * 3 + 2] = ToByte(r);
    }
  }
}

// Along columns: each output row from its source rows, whole rows at a time. Two source
// rows go together through one multiply-and-add of 16-bit lanes (SSE2, the x86-64
// baseline), sixteen bytes of a row per step; the end of a row, and other processors,
// take the plain loop, which gives the same sums.
void ResampleColumns(const uint8_t* from, int rowBytes, const AxisWeights& axis, int16_t* to,
                     int toRows) {
  std::vector<int32_t> sums(static_cast<size_t>(rowBytes));
  for (int y = 0; y < toRows; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    const int32_t* w = &axis.weights[static_cast<size_t>(y) * axis.taps];
    const int first = axis.first[static_cast<size_t>(y)];
    const int n = axis.count[static_cast<size_t>(y)];
    int k = 0;
#if defined(__SSE2__)
    for (; k + 1 < n; k += 2) {
      const uint8_t* a = from + static_cast<size_t>(first + k) * rowBytes;
      const uint8_t* b = a + rowBytes;
      // Lanes hold (weight of a, weight of b) pairs.
      const __m128i pair = _mm_set1_epi32(static_cast<int32_t>(
          (static_cast<uint32_t>(w[k]) & 0xFFFF) | (static_cast<uint32_t>(w[k + 1]) << 16)));
      const __m128i zero = _mm_setzero_si128();
      int i = 0;
      for (; i + 16 <= rowBytes; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Bytes of a and b interleaved as 16-bit lanes: a0 b0 a1 b1 ...
        const __m128i low = _mm_unpacklo_epi8(va, vb), high = _mm_unpackhi_epi8(va, vb);
        const __m128i parts[4] = {_mm_unpacklo_epi8(low, zero), _mm_unpackhi_epi8(low, zero),
                                  _mm_unpacklo_epi8(high, zero), _mm_unpackhi_epi8(high, zero)};
        for (int q = 0; q < 4; ++q) {
          auto* sum = reinterpret_cast<__m128i*>(&sums[static_cast<size_t>(i + 4 * q)]);
          _mm_storeu_si128(sum,
                           _mm_add_epi32(_mm_loadu_si128(sum), _mm_madd_epi16(parts[q], pair)));
        }
      }
      for (; i < rowBytes; ++i) sums[static_cast<size_t>(i)] += a[i] * w[k] + b[i] * w[k + 1];
    }
#endif
    for (; k < n; ++k) {
      const uint8_t* row = from + static_cast<size_t>(first + k) * rowBytes;
      const int32_t weight = w[k];
      for (int i = 0; i < rowBytes; ++i) sums[static_cast<size_t>(i)] += row[i] * weight;
    }
    int16_t* out = to + static_cast<size_t>(y) * rowBytes;
    for (int i = 0; i < rowBytes; ++i) out[i] = ToLevel(sums[static_cast<size_t>(i)]);
  }
}

}  // namespace

bool ResampleLanczos3(const RaImage& from, RaImage& to) {
  return ResampleLanczos3(from, from.width, from.height, to);
}

bool ResampleLanczos3(const RaImage& from, double shownWidth, double shownHeight, RaImage& to) {
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return false;
  if (!(shownWidth > 0 && shownWidth <= from.width && shownHeight > 0 &&
        shownHeight <= from.height))
    return false;
  const AxisWeights columns = Weigh(from.width, shownWidth, to.width);
  const AxisWeights rows = Weigh(from.height, shownHeight, to.height);
  // Columns first: that pass works on whole rows in vector code, and leaves the pass along
  // rows, which cannot, only the final number of rows to work on.
  std::vector<int16_t> between(static_cast<size_t>(from.width) * to.height * 3);
  ResampleColumns(from.bgr.data(), from.width * 3, rows, between.data(), to.height);
  ResampleRows(between.data(), from.width, to.height, columns, to.bgr.data(), to.width);
  return true;
}

}  // namespace rastera
