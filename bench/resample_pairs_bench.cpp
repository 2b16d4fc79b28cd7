// Throughput of the interpolating drivers, side by side, in destination megapixels per
// second: the four pairs between the 24-bit and 32-bit formats, and a 16-bit pair and the
// 8-bit pair beside 24-bit to 24-bit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch.h"
#include "viru.h"

namespace {

// PixelBytes gives 1 byte for gray and 2 for both 5-bit formats. Any other code is returned as its
// own byte count, which the 24-bit and 32-bit codes rely on.
std::size_t PixelBytes(int format) {
  switch (format) {
    case ZM_FMT_GRAY8: return 1;
    case ZM_FMT_RGB555:
    case ZM_FMT_RGB565: return 2;
    default: return static_cast<std::size_t>(format);  // 24 and 32 bits: the code is the size
  }
}

// ResizePair sizes each buffer with its own format's width, so a pair such as 24 to 32 gets 3-byte
// source rows and 4-byte destination rows. A 4000x3000 RGB24 source is 36,000,000 bytes, and a
// 1600x1200 RGB32 destination is 7,680,000 bytes. The source comes from a fixed seed, so every
// pair resizes the same bytes.
void ResizePair(benchmark::State& state, int srcFormat, int dstFormat, std::uint32_t srcW,
                std::uint32_t srcH, std::uint32_t dstW, std::uint32_t dstH, int mode) {
  const std::size_t sb = PixelBytes(srcFormat);
  const std::size_t db = PixelBytes(dstFormat);
  std::vector<unsigned char> src(std::size_t{srcW} * srcH * sb);
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  std::vector<unsigned char> dst(std::size_t{dstW} * dstH * db);
  // The step is source pixels per destination pixel: 2.5 on both axes for the downscale and 0.25
  // for the 4x upscale.
  const double stepX = double(srcW) / dstW, stepY = double(srcH) / dstH;
  for (auto _ : state) {
    // db is a size_t, so dstW * db is computed in size_t before the cast to ptrdiff_t. Both
    // origins are 0.0.
    viru::ResizeDispatch({dst.data(), dstW, dstH, static_cast<std::ptrdiff_t>(dstW * db), dstFormat,
                          src.data(), srcW, srcH, srcW * sb, srcFormat, 0.0, stepX, 0.0, stepY,
                          mode, nullptr});
    // These two calls keep the compiler from removing the resize whose output is never read.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // kIsRate divides this total by the elapsed time, so the counter reads as destination megapixels
  // per second.
  state.counters["dst_MP/s"] = benchmark::Counter(double(dstW) * dstH / 1e6 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

// PAIR_BENCHMARKS registers two bilinear runs per pair: a 2.5x downscale and a 4x upscale. name##
// pastes the pair's name into each benchmark name, for example
// from24_to32_bilinear_1000x750_to_4000x3000. The last registration has no semicolon because the
// caller supplies it.
#define PAIR_BENCHMARKS(name, srcFormat, dstFormat)                                                \
  BENCHMARK_CAPTURE(ResizePair, name##_bilinear_4000x3000_to_1600x1200, srcFormat, dstFormat,      \
                    4000, 3000, 1600, 1200, ZM_MODE_BILINEAR)                                      \
      ->Unit(benchmark::kMillisecond);                                                             \
  BENCHMARK_CAPTURE(ResizePair, name##_bilinear_1000x750_to_4000x3000, srcFormat, dstFormat, 1000, \
                    750, 4000, 3000, ZM_MODE_BILINEAR)                                             \
      ->Unit(benchmark::kMillisecond)

// This is the same 24-to-24 pair that FORMAT_BENCHMARKS registers at rgb24, but the prefixes
// differ, so the names never collide.
PAIR_BENCHMARKS(from24_to24, ZM_FMT_RGB24, ZM_FMT_RGB24);
PAIR_BENCHMARKS(from24_to32, ZM_FMT_RGB24, ZM_FMT_RGB32);
PAIR_BENCHMARKS(from32_to24, ZM_FMT_RGB32, ZM_FMT_RGB24);
PAIR_BENCHMARKS(from32_to32, ZM_FMT_RGB32, ZM_FMT_RGB32);

// One format onto itself: the background-blending upscale and nearest-neighbour too.
#define FORMAT_BENCHMARKS(name, format)                                                            \
  BENCHMARK_CAPTURE(ResizePair, name##_bilinear_4000x3000_to_1600x1200, format, format, 4000,      \
                    3000, 1600, 1200, ZM_MODE_BILINEAR)                                            \
      ->Unit(benchmark::kMillisecond);                                                             \
  BENCHMARK_CAPTURE(ResizePair, name##_bilinear_bg_1000x750_to_4000x3000, format, format, 1000,    \
                    750, 4000, 3000, ZM_MODE_BILINEAR_BG)                                          \
      ->Unit(benchmark::kMillisecond);                                                             \
  BENCHMARK_CAPTURE(ResizePair, name##_nearest_4000x3000_to_1600x1200, format, format, 4000, 3000, \
                    1600, 1200, ZM_MODE_NEAREST)                                                   \
      ->Unit(benchmark::kMillisecond)

// This adds the background-blending upscale and nearest neighbour, which the pair set does not
// run, beside the bilinear downscale for comparison.
FORMAT_BENCHMARKS(rgb24, ZM_FMT_RGB24);
// At 2 bytes per pixel, the 4000x3000 RGB565 source takes 24,000,000 bytes.
FORMAT_BENCHMARKS(rgb565, ZM_FMT_RGB565);
FORMAT_BENCHMARKS(gray8, ZM_FMT_GRAY8);

}  // namespace
