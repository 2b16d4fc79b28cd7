// Throughput of the box reductions of the four 24/32-bit format pairs, in destination
// megapixels per second, from a 4000x3000 source: by 4 (power-of-two boxes, one shift)
// and by 3 (boxes of 9 pixels, the longest division series) for every pair; for 24 to 24
// also by 3.33 (boxes of 3 and 4), by 15.5 (boxes of 15 and 16, the largest on the
// kernels) and by 4 with blended edges.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch.h"
#include "viru.h"

namespace {

constexpr std::uint32_t kSrcW = 4000, kSrcH = 3000;

void BoxResize(benchmark::State& state, int srcFormat, int dstFormat, std::uint32_t dstW,
               std::uint32_t dstH, double step, int mode) {
  // For these two formats the format code is the number of bytes per pixel.
  const auto srcBytes = static_cast<std::size_t>(srcFormat);
  const auto dstBytes = static_cast<std::size_t>(dstFormat);
  std::vector<unsigned char> src(std::size_t{kSrcW} * kSrcH * srcBytes);
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  std::vector<unsigned char> dst(std::size_t{dstW} * dstH * dstBytes);
  for (auto _ : state) {
    viru::ResizeDispatch({dst.data(), dstW, dstH, static_cast<std::ptrdiff_t>(dstW * dstBytes),
                          dstFormat, src.data(), kSrcW, kSrcH, kSrcW * srcBytes, srcFormat, 0.0,
                          step, 0.0, step, mode, nullptr});
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["dst_MP/s"] = benchmark::Counter(double(dstW) * dstH / 1e6 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

#define BOX_PAIR_BENCHMARKS(name, src, dst)                                         \
  BENCHMARK_CAPTURE(BoxResize, name##_by_4, src, dst, 1000, 750, 4.0, ZM_MODE_BOX)  \
      ->Unit(benchmark::kMillisecond);                                              \
  BENCHMARK_CAPTURE(BoxResize, name##_by_3, src, dst, 1333, 1000, 3.0, ZM_MODE_BOX) \
      ->Unit(benchmark::kMillisecond)

BOX_PAIR_BENCHMARKS(box_24_to_24, ZM_FMT_RGB24, ZM_FMT_RGB24);
BOX_PAIR_BENCHMARKS(box_24_to_32, ZM_FMT_RGB24, ZM_FMT_RGB32);
BOX_PAIR_BENCHMARKS(box_32_to_24, ZM_FMT_RGB32, ZM_FMT_RGB24);
BOX_PAIR_BENCHMARKS(box_32_to_32, ZM_FMT_RGB32, ZM_FMT_RGB32);

BENCHMARK_CAPTURE(BoxResize, box_24_to_24_by_3_33, ZM_FMT_RGB24, ZM_FMT_RGB24, 1200, 900,
                  4000.0 / 1200, ZM_MODE_BOX)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxResize, box_24_to_24_by_15_5, ZM_FMT_RGB24, ZM_FMT_RGB24, 258, 193, 15.5,
                  ZM_MODE_BOX)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxResize, box_bg_24_to_24_by_4, ZM_FMT_RGB24, ZM_FMT_RGB24, 1000, 750, 4.0,
                  ZM_MODE_BOX_BG)
    ->Unit(benchmark::kMillisecond);

}  // namespace
