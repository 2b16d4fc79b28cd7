// ZM_ResizeBuffer is reentrant: eight threads call the shared library's export at once,
// some reading one source together and some each their own, and every destination must
// hold the bytes that the same call writes alone. The calls cover the interpolating and
// box paths of several pairs, upscales (whose vector centre keeps blended rows between
// rows) and reductions. The test also runs under ThreadSanitizer (label threads).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "viru.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kThreads = 8;

struct Call {
  int srcFormat, dstFormat, mode;
  unsigned long dstWidth, dstHeight;
  double srcX, stepX, srcY, stepY;
};

std::size_t PixelBytes(int format) {
  switch (format) {
    case ZM_FMT_GRAY8: return 1;
    case ZM_FMT_RGB24: return 3;
    case ZM_FMT_RGB32: return 4;
    default: return 2;
  }
}

constexpr unsigned long kSrcWidth = 61, kSrcHeight = 47;

std::vector<Call> Calls() {
  const int pairs[][2] = {{ZM_FMT_RGB24, ZM_FMT_RGB24},   {ZM_FMT_RGB32, ZM_FMT_RGB32},
                          {ZM_FMT_RGB24, ZM_FMT_RGB32},   {ZM_FMT_RGB32, ZM_FMT_RGB24},
                          {ZM_FMT_RGB24, ZM_FMT_RGB565},  {ZM_FMT_RGB565, ZM_FMT_RGB24},
                          {ZM_FMT_RGB555, ZM_FMT_RGB555}, {ZM_FMT_GRAY8, ZM_FMT_GRAY8}};
  std::vector<Call> calls;
  for (const auto& pair : pairs) {
    for (int mode = ZM_MODE_NEAREST; mode <= ZM_MODE_FIELDS; ++mode) {
      calls.push_back({pair[0], pair[1], mode, 150, 100, -1.5, 0.375, -0.5, 0.5});  // upscale
      calls.push_back({pair[0], pair[1], mode, 20, 15, 0.0, 3.0, 0.0, 3.0});        // reduction
    }
  }
  return calls;
}

Bytes Source(int format, unsigned seed) {
  Bytes src(kSrcWidth * kSrcHeight * PixelBytes(format));
  std::mt19937 rng(seed);
  for (auto& b : src) b = static_cast<unsigned char>(rng());
  return src;
}

Bytes Resample(const Call& c, const Bytes& src) {
  const std::size_t db = PixelBytes(c.dstFormat);
  Bytes dst(c.dstWidth * c.dstHeight * db, 0x5A);
  unsigned char background[4] = {30, 140, 220, 255};
  ZM_ResizeBuffer(dst.data(), c.dstWidth, c.dstHeight, static_cast<long>(c.dstWidth * db),
                  c.dstFormat, const_cast<unsigned char*>(src.data()), kSrcWidth, kSrcHeight,
                  kSrcWidth * PixelBytes(c.srcFormat), c.srcFormat, c.srcX, c.stepX, c.srcY,
                  c.stepY, c.mode, background);
  return dst;
}

TEST(ConcurrentCalls, EightThreadsWriteWhatOneCallWritesAlone) {
  const std::vector<Call> calls = Calls();
  // Even threads read one shared source per call, odd ones sources of their own.
  std::vector<Bytes> shared;
  std::vector<std::vector<Bytes>> own(kThreads);
  for (const Call& c : calls) {
    shared.push_back(Source(c.srcFormat, 1));
    for (int t = 1; t < kThreads; t += 2) own[t].push_back(Source(c.srcFormat, 100 + t));
  }
  const auto sourcesOf = [&](int t) -> const std::vector<Bytes>& {
    return t % 2 == 0 ? shared : own[t];
  };
  std::vector<std::vector<Bytes>> alone(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      alone[t].push_back(Resample(calls[i], sourcesOf(t)[i]));
  }

  std::vector<std::vector<Bytes>> together(kThreads, std::vector<Bytes>(calls.size()));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread walks the calls from its own starting point, so that different paths
      // run at the same moment.
      for (std::size_t k = 0; k < calls.size(); ++k) {
        const std::size_t i = (k + t * calls.size() / kThreads) % calls.size();
        together[t][i] = Resample(calls[i], sourcesOf(t)[i]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      ASSERT_EQ(together[t][i], alone[t][i])
          << "thread " << t << ", call " << i << ": formats " << calls[i].srcFormat << "->"
          << calls[i].dstFormat << " mode " << calls[i].mode;
    }
  }
}

}  // namespace
