// libViru beside its best peer, beside a read of the source and beside the memory limit,
// in one process on the same buffers: every format pair through the cases below (single thread,
// 4000 x 3000 source or destination, medians of several runs), printed as times and ratios.
//
//   peer          OpenCV imgproc with one thread (INTER_AREA for the box cases,
//                 INTER_LINEAR for bilinear, INTER_NEAREST for nearest), on the source
//                 format's channel count, then cvtColor into the destination format where
//                 the formats differ and OpenCV has the pair's conversion; pairs from a
//                 16-bit format have no peer. The same-size case is a format conversion:
//                 its peer is cvtColor alone, and a copy for equal formats.
//   /24to24       every pair against libViru's 24-to-24 call of the same case, timed run
//                 for run beside it.
//   read          one pass that reads once each source row the call reads (nearest
//                 neighbour reads only the rows it samples), and nothing else.
//   memory limit  the same read, and the destination written once.
//   scalar        libViru with its vector paths switched off through the internal switch.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "dispatch.h"
#include "vector_kernels.h"
#include "viru.h"

namespace {

struct Format {
  int code;
  const char* name;
  int bytes;
  int cvType;  // -1: no OpenCV format
};
const Format kRgb24{ZM_FMT_RGB24, "24", 3, CV_8UC3};
const Format kRgb32{ZM_FMT_RGB32, "32", 4, CV_8UC4};
const Format kRgb565{ZM_FMT_RGB565, "565", 2, -1};
const Format kRgb555{ZM_FMT_RGB555, "555", 2, -1};
const Format kGray8{ZM_FMT_GRAY8, "8", 1, CV_8UC1};

struct Pair {
  Format src, dst;
};
const Pair kPairs[] = {
    {kRgb24, kRgb24},   {kRgb24, kRgb32},   {kRgb32, kRgb24},   {kRgb32, kRgb32},
    {kRgb565, kRgb565}, {kRgb555, kRgb555}, {kRgb565, kRgb555}, {kRgb555, kRgb565},
    {kRgb565, kRgb24},  {kRgb565, kRgb32},  {kRgb555, kRgb24},  {kRgb555, kRgb32},
    {kRgb24, kRgb565},  {kRgb24, kRgb555},  {kRgb32, kRgb565},  {kRgb32, kRgb555},
    {kGray8, kGray8},
};

struct Case {
  const char* name;
  std::uint32_t srcW, srcH, dstW, dstH;
  int mode;
  int interpolation;  // kConvert: a same-size format conversion
  int calls = 1;      // calls per timed run: small pictures are timed over many calls
};
constexpr int kConvert = -1;
const Case kCases[] = {
    {"box /4 -> 1000x750", 4000, 3000, 1000, 750, ZM_MODE_BOX, cv::INTER_AREA},
    {"box /3 -> 1333x1000", 4000, 3000, 1333, 1000, ZM_MODE_BOX, cv::INTER_AREA},
    {"box /2 -> 2000x1500", 4000, 3000, 2000, 1500, ZM_MODE_BOX, cv::INTER_AREA},
    // Thumbnails: steps of 16 or more, past the box kernels, take the plain averagers.
    {"box /20 -> 200x150", 4000, 3000, 200, 150, ZM_MODE_BOX, cv::INTER_AREA},
    {"box /40 -> 100x75", 4000, 3000, 100, 75, ZM_MODE_BOX, cv::INTER_AREA},
    {"bilinear -> 1600x1200", 4000, 3000, 1600, 1200, ZM_MODE_BILINEAR, cv::INTER_LINEAR},
    {"bilinear x4 1000x750 -> 4000x3000", 1000, 750, 4000, 3000, ZM_MODE_BILINEAR,
     cv::INTER_LINEAR},
    {"nearest -> 1600x1200", 4000, 3000, 1600, 1200, ZM_MODE_NEAREST, cv::INTER_NEAREST},
    {"convert (nearest, same size) 4000x3000", 4000, 3000, 4000, 3000, ZM_MODE_NEAREST, kConvert},
    // Small calls, where the per-call setup (tables, allocation, dispatch) counts.
    {"small bilinear 64x64 -> 32x32", 64, 64, 32, 32, ZM_MODE_BILINEAR, cv::INTER_LINEAR, 4000},
    {"small bilinear 8x8 -> 4x4", 8, 8, 4, 4, ZM_MODE_BILINEAR, cv::INTER_LINEAR, 40000},
};

// OpenCV's conversion of a pair (its 5-bit formats are 2-channel bytes), -1 for none, and
// kCopy for equal formats.
constexpr int kCopy = -2;
int PeerConversion(const Pair& pair) {
  const int src = pair.src.code, dst = pair.dst.code;
  if (src == dst) return kCopy;
  const struct {
    int src, dst, code;
  } kConversions[] = {
      {ZM_FMT_RGB24, ZM_FMT_RGB32, cv::COLOR_BGR2BGRA},
      {ZM_FMT_RGB32, ZM_FMT_RGB24, cv::COLOR_BGRA2BGR},
      {ZM_FMT_RGB24, ZM_FMT_RGB565, cv::COLOR_BGR2BGR565},
      {ZM_FMT_RGB24, ZM_FMT_RGB555, cv::COLOR_BGR2BGR555},
      {ZM_FMT_RGB32, ZM_FMT_RGB565, cv::COLOR_BGRA2BGR565},
      {ZM_FMT_RGB32, ZM_FMT_RGB555, cv::COLOR_BGRA2BGR555},
      {ZM_FMT_RGB565, ZM_FMT_RGB24, cv::COLOR_BGR5652BGR},
      {ZM_FMT_RGB565, ZM_FMT_RGB32, cv::COLOR_BGR5652BGRA},
      {ZM_FMT_RGB555, ZM_FMT_RGB24, cv::COLOR_BGR5552BGR},
      {ZM_FMT_RGB555, ZM_FMT_RGB32, cv::COLOR_BGR5552BGRA},
  };
  for (const auto& c : kConversions) {
    if (c.src == src && c.dst == dst) return c.code;
  }
  return -1;
}

constexpr int kRuns = 7;

double Milliseconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// How far ahead of its loads the read asks for the source's lines, as libViru's box rows
// ask for theirs.
constexpr std::size_t kReadAhead = 2048;

// The bytes from p folded by exclusive or, 16 at a time into four registers, so that the
// loads run at the memory's pace; a tail of fewer than 16 bytes is left out.
std::uint64_t Fold(const unsigned char* p, std::size_t n) {
  using Words = std::uint64_t __attribute__((vector_size(16)));
  Words a{}, b{}, c{}, d{};
  std::size_t i = 0;
  const auto at = [&](std::size_t offset) {
    Words w;
    std::memcpy(&w, p + offset, sizeof w);
    return w;
  };
  for (; i + 64 <= n; i += 64) {
    __builtin_prefetch(p + i + kReadAhead);
    a ^= at(i);
    b ^= at(i + 16);
    c ^= at(i + 32);
    d ^= at(i + 48);
  }
  for (; i + 16 <= n; i += 16) a ^= at(i);
  const Words all = a ^ b ^ c ^ d;
  return all[0] ^ all[1];
}

// The source row that a pass reads as its y-th of `rowsRead` among `srcRows`.
const unsigned char* RowRead(const unsigned char* src, std::size_t rowBytes, std::uint32_t srcRows,
                             std::uint32_t rowsRead, std::uint32_t y) {
  return src + std::uint64_t{y} * srcRows / rowsRead * rowBytes;
}

std::uint64_t sink = 0;

// Reads `rowsRead` of the `srcRows` source rows once each (rowBytes each, packed; row
// y * srcRows / rowsRead for y < rowsRead), and nothing else.
void ReadPass(const unsigned char* src, std::size_t rowBytes, std::uint32_t srcRows,
              std::uint32_t rowsRead) {
  std::uint64_t fold = 0;
  for (std::uint32_t y = 0; y < rowsRead; ++y) {
    fold ^= Fold(RowRead(src, rowBytes, srcRows, rowsRead, y), rowBytes);
  }
  sink += fold;
}

// The read of ReadPass, and every destination byte written once, row by row.
void MemoryPass(unsigned char* dst, std::size_t dstRowBytes, std::uint32_t dstRows,
                const unsigned char* src, std::size_t rowBytes, std::uint32_t srcRows,
                std::uint32_t rowsRead) {
  std::uint64_t fold = 0;
  for (std::uint32_t y = 0; y < rowsRead; ++y) {
    const unsigned char* row = RowRead(src, rowBytes, srcRows, rowsRead, y);
    const std::size_t copied = y < dstRows ? std::min(dstRowBytes, rowBytes) : 0;
    if (copied > 0) std::memcpy(dst + std::size_t{y} * dstRowBytes, row, copied);
    fold ^= Fold(row + copied, rowBytes - copied);
  }
  // Destination rows past the rows read (upscaling), and the rest of each row.
  for (std::uint32_t y = 0; y < dstRows; ++y) {
    const std::size_t done = y < rowsRead ? std::min(dstRowBytes, rowBytes) : 0;
    if (dstRowBytes > done)
      std::memset(dst + std::size_t{y} * dstRowBytes + done, static_cast<int>(fold & 1),
                  dstRowBytes - done);
  }
  sink += fold;
}

struct Buffers {
  std::vector<unsigned char> src, dst;
};

}  // namespace

// Arguments, all optional: a part of the case names to run, a part of the pair names, and
// the vector target to cap libViru at (scalar, sse2 or avx2).
int main(int argc, char** argv) {
  const std::string caseFilter = argc > 1 ? argv[1] : "";
  const std::string pairFilter = argc > 2 ? argv[2] : "";
  viru::simd::Target cap = viru::simd::Target::kAvx2;
  if (argc > 3) {
    for (auto target : {viru::simd::Target::kScalar, viru::simd::Target::kSse2}) {
      if (std::string(argv[3]) == viru::simd::TargetName(target)) cap = target;
    }
  }
  viru::simd::CapTargetForTesting(cap);
  cv::setNumThreads(1);
  std::printf("libViru vector target: %s; OpenCV %s, 1 thread; medians of %d runs\n\n",
              viru::simd::TargetName(viru::simd::ChosenTarget()), CV_VERSION, kRuns);
  std::mt19937 rng(7);
  for (const Case& c : kCases) {
    if (std::string(c.name).find(caseFilter) == std::string::npos) continue;
    std::printf("%s\n", c.name);
    std::printf("  %-9s %9s %9s %9s %9s %9s %8s %8s %8s %8s\n", "pair", "viru ms", "scalar",
                "peer ms", "read", "memory", "/peer", "/read", "/memory", "/24to24");
    const double stepX = double(c.srcW) / c.dstW, stepY = double(c.srcH) / c.dstH;
    // The case's 24-to-24 call, timed beside every run of every other pair, so that each
    // ratio to it compares times taken under the same load.
    Buffers reference;
    reference.src.resize(std::size_t{c.srcW} * 3 * c.srcH);
    for (auto& byte : reference.src) byte = static_cast<unsigned char>(rng());
    reference.dst.assign(std::size_t{c.dstW} * 3 * c.dstH, 0);
    const auto reference24To24 = [&] {
      for (int call = 0; call < c.calls; ++call)
        viru::ResizeDispatch({reference.dst.data(), c.dstW, c.dstH,
                              static_cast<std::ptrdiff_t>(std::size_t{c.dstW} * 3), ZM_FMT_RGB24,
                              reference.src.data(), c.srcW, c.srcH, std::size_t{c.srcW} * 3,
                              ZM_FMT_RGB24, 0.0, stepX, 0.0, stepY, c.mode, nullptr});
    };
    for (const Pair& pair : kPairs) {
      const std::string name = std::string(pair.src.name) + "to" + pair.dst.name;
      if (name.find(pairFilter) == std::string::npos) continue;
      Buffers b;
      const std::size_t srcStride = std::size_t{c.srcW} * pair.src.bytes;
      const std::size_t dstStride = std::size_t{c.dstW} * pair.dst.bytes;
      b.src.resize(srcStride * c.srcH);
      for (auto& byte : b.src) byte = static_cast<unsigned char>(rng());
      b.dst.assign(dstStride * c.dstH, 0);
      const auto viru = [&] {
        for (int call = 0; call < c.calls; ++call)
          viru::ResizeDispatch({b.dst.data(), c.dstW, c.dstH,
                                static_cast<std::ptrdiff_t>(dstStride), pair.dst.code, b.src.data(),
                                c.srcW, c.srcH, srcStride, pair.src.code, 0.0, stepX, 0.0, stepY,
                                c.mode, nullptr});
      };
      const bool converting = c.interpolation == kConvert;
      // The peer's output is in the pair's destination format too: a resize between two
      // formats is followed by OpenCV's conversion where it has one.
      const int conversion = PeerConversion(pair);
      const int peerType =
          converting && pair.src.bytes == 2 ? CV_8UC2 : pair.src.cvType;  // 5-bit formats
      const bool hasPeer =
          converting ? conversion != -1 && (conversion != kCopy || peerType >= 0) : peerType >= 0;
      cv::Mat peerSrc, peerDst, peerResized;
      const bool convertAfterResize = !converting && conversion >= 0;
      if (hasPeer) {
        peerSrc = cv::Mat(static_cast<int>(c.srcH), static_cast<int>(c.srcW), peerType,
                          b.src.data(), srcStride);
        peerDst.create(static_cast<int>(c.dstH), static_cast<int>(c.dstW), peerType);
        if (convertAfterResize) peerResized.create(peerDst.size(), peerType);
      }
      const auto peerOnce = [&] {
        if (!converting) {
          const cv::Size size(static_cast<int>(c.dstW), static_cast<int>(c.dstH));
          if (!convertAfterResize) {
            cv::resize(peerSrc, peerDst, size, 0, 0, c.interpolation);
          } else {
            cv::resize(peerSrc, peerResized, size, 0, 0, c.interpolation);
            cv::cvtColor(peerResized, peerDst, conversion);
          }
        } else if (conversion == kCopy) {
          peerSrc.copyTo(peerDst);
        } else {
          cv::cvtColor(peerSrc, peerDst, conversion);
        }
      };
      const auto peer = [&] {
        for (int call = 0; call < c.calls; ++call) peerOnce();
      };
      // Nearest neighbour reads only the source rows it samples; the other cases read
      // every source row.
      const std::uint32_t rowsRead = c.mode == ZM_MODE_NEAREST && c.interpolation != kConvert
                                         ? std::min(c.srcH, c.dstH)
                                         : c.srcH;
      const auto read = [&] {
        for (int call = 0; call < c.calls; ++call)
          ReadPass(b.src.data(), srcStride, c.srcH, rowsRead);
      };
      const auto memory = [&] {
        for (int call = 0; call < c.calls; ++call)
          MemoryPass(b.dst.data(), dstStride, c.dstH, b.src.data(), srcStride, c.srcH, rowsRead);
      };
      const bool showScalar = converting || (pair.src.bytes >= 3 && pair.dst.bytes >= 3);

      const bool is24To24 = pair.src.code == ZM_FMT_RGB24 && pair.dst.code == ZM_FMT_RGB24;
      std::vector<double> viruTimes, scalarTimes, peerTimes, readTimes, memoryTimes, referenceTimes;
      viru();                   // warm the pages and the caches once
      if (hasPeer) peerOnce();  // and let the peer allocate its output
      if (!is24To24) reference24To24();
      for (int run = 0; run < kRuns; ++run) {
        viruTimes.push_back(Milliseconds(viru));
        referenceTimes.push_back(is24To24 ? viruTimes.back() : Milliseconds(reference24To24));
        if (hasPeer) peerTimes.push_back(Milliseconds(peer));
        readTimes.push_back(Milliseconds(read));
        memoryTimes.push_back(Milliseconds(memory));
        if (showScalar && run < 3) {
          viru::simd::CapTargetForTesting(viru::simd::Target::kScalar);
          scalarTimes.push_back(Milliseconds(viru));
          viru::simd::CapTargetForTesting(cap);
        }
      }
      const double v = Median(viruTimes), r = Median(readTimes), m = Median(memoryTimes);
      std::printf("  %-9s %9.2f", name.c_str(), v);
      if (showScalar) std::printf(" %9.2f", Median(scalarTimes));
      else std::printf(" %9s", "");
      if (hasPeer) std::printf(" %9.2f", Median(peerTimes));
      else std::printf(" %9s", "-");
      std::printf(" %9.2f %9.2f", r, m);
      if (hasPeer) std::printf(" %8.2f", v / Median(peerTimes));
      else std::printf(" %8s", "-");
      std::printf(" %8.2f %8.2f %8.2f\n", v / r, v / m, v / Median(referenceTimes));
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  return sink == 42 ? 1 : 0;
}
