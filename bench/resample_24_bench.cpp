// Throughput of the 24-bit interpolating paths, in destination megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch.h"
#include "viru.h"

namespace {

// Resize24 fills a packed source, 3 bytes per pixel, from a fixed-seed generator so every case and
// every run sees the same bytes. It then times one ResizeDispatch per iteration. The steps are
// source size over destination size: 4000/1600 = 2.5 and 3000/1200 = 2.5 for the downscale, and
// 1000/4000 = 0.25 for the upscale.
void Resize24(benchmark::State& state, std::uint32_t srcW, std::uint32_t srcH, std::uint32_t dstW,
              std::uint32_t dstH, int mode) {
  std::vector<unsigned char> src(std::size_t{srcW} * srcH * 3);
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  std::vector<unsigned char> dst(std::size_t{dstW} * dstH * 3);
  const double stepX = double(srcW) / dstW, stepY = double(srcH) / dstH;
  for (auto _ : state) {
    // Both strides are width times 3, so rows are packed with no padding; the destination stride
    // is converted to a signed ptrdiff_t, while the source stride stays a size_t.
    viru::ResizeDispatch({dst.data(), dstW, dstH, static_cast<std::ptrdiff_t>(dstW) * 3,
                          ZM_FMT_RGB24, src.data(), srcW, srcH, std::size_t{srcW} * 3, ZM_FMT_RGB24,
                          0.0, stepX, 0.0, stepY, mode, nullptr});
    // Without these two calls the compiler could drop the resize, since nothing ever reads dst.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  // kIsRate divides the total by the elapsed time; a 1600x1200 destination counts 1.92 megapixels
  // per iteration.
  state.counters["dst_MP/s"] = benchmark::Counter(double(dstW) * dstH / 1e6 * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Resize24, nearest_4000x3000_to_1600x1200, 4000, 3000, 1600, 1200, ZM_MODE_NEAREST)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize24, bilinear_4000x3000_to_1600x1200, 4000, 3000, 1600, 1200,
                  ZM_MODE_BILINEAR)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize24, nearest_1000x750_to_4000x3000, 1000, 750, 4000, 3000, ZM_MODE_NEAREST)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize24, bilinear_1000x750_to_4000x3000, 1000, 750, 4000, 3000, ZM_MODE_BILINEAR)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize24, bilinear_bg_1000x750_to_4000x3000, 1000, 750, 4000, 3000,
                  ZM_MODE_BILINEAR_BG)
    ->Unit(benchmark::kMillisecond);

}  // namespace
