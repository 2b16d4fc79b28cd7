// Throughput of the 24-bit box reduction, in destination megapixels per second:
// 4000x3000 down by 4 (power-of-two boxes), by 3.33 (boxes of 3 and 4, division
// series) and by 15.5 (boxes of 15 and 16, the largest on the kernels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch.h"
#include "viru.h"

namespace {

void BoxResize24(benchmark::State& state, std::uint32_t dstW, std::uint32_t dstH, double step,
                 int mode) {
  constexpr std::uint32_t kSrcW = 4000, kSrcH = 3000;
  std::vector<unsigned char> src(std::size_t{kSrcW} * kSrcH * 3);
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  std::vector<unsigned char> dst(std::size_t{dstW} * dstH * 3);
  for (auto _ : state) {
    viru::ResizeDispatch({dst.data(), dstW, dstH, static_cast<std::ptrdiff_t>(dstW) * 3,
                          ZM_FMT_RGB24, src.data(), kSrcW, kSrcH, std::size_t{kSrcW} * 3,
                          ZM_FMT_RGB24, 0.0, step, 0.0, step, mode, nullptr});
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["dst_MP/s"] = benchmark::Counter(
      double(dstW) * dstH / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BoxResize24, box_4000x3000_to_1000x750, 1000, 750, 4.0, ZM_MODE_BOX)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxResize24, box_4000x3000_to_1200x900, 1200, 900, 4000.0 / 1200,
                  ZM_MODE_BOX)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxResize24, box_4000x3000_step_15_5, 258, 193, 15.5, ZM_MODE_BOX)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BoxResize24, box_bg_4000x3000_to_1000x750, 1000, 750, 4.0, ZM_MODE_BOX_BG)
    ->Unit(benchmark::kMillisecond);

}  // namespace
