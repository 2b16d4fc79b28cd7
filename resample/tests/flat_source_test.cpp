// A flat source resampled through a window that lies wholly inside it must come out flat:
// no background, no edge pixel and no neighbour outside the source may show anywhere, the
// last column included. Every format pair, modes 0 to 5, steps from 0.5 to 4 on each axis,
// windows inset from both edges and windows from the origin to the source's end. The source
// ends at an inaccessible page and the destination's last row too, with canaries in the
// row padding, so a kernel that writes past a row's last pixel is caught as well.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "dispatch.h"
#include "support/guarded_buffer.h"
#include "support/pair_model.h"
#include "viru.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr int kColourFormats[] = {ZM_FMT_RGB555, ZM_FMT_RGB24, ZM_FMT_RGB32, ZM_FMT_RGB565};
constexpr double kSteps[] = {0.5, 0.75, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0};
// Low bits set in every channel, so a 16-bit format's truncation shows.
constexpr std::array<int, 4> kColour = {0x6B, 0xB6, 0x3D, 0x9A};
constexpr unsigned char kPadding = 0xA7;

// Where the window lies on one axis: its origin and how far before the source's end it
// stops. Inset windows keep every sample's centre inside the source's outer pixel centres
// for every step; a window from the origin to the end is the usual whole-picture call,
// whose columns reach the source's last pixel only at a step of 1, so it is taken for
// larger steps only.
struct Window {
  const char* what;
  double origin, margin;
  double minStep;
};
constexpr Window kWindows[] = {
    {"inset by one pixel", 1.0, 1.0, 0.0},
    {"inset by fractions", 0.75, 1.25, 0.0},
    {"whole picture", 0.0, 0.0, 1.5},
};

struct Case {
  int srcFormat, dstFormat, mode;
  double stepX, stepY;
  const Window* window;
};
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.srcFormat << "->" << c.dstFormat << " mode " << c.mode << " steps " << c.stepX
            << " x " << c.stepY << ", " << c.window->what;
}

std::size_t PixelBytes(int format) {
  return format == ZM_FMT_GRAY8 ? 1 : test::ModelPixelBytes(format);
}

// The channels a pixel holds, widened to 8 bits.
std::array<int, 4> Channels(int format, const unsigned char* p) {
  if (format == ZM_FMT_GRAY8) return {p[0], 0, 0, 0};
  return test::ModelLoad(format, p);
}

std::vector<unsigned char> PixelOf(int format, const std::array<int, 4>& channels) {
  std::vector<unsigned char> pixel(PixelBytes(format));
  if (format == ZM_FMT_GRAY8) pixel[0] = static_cast<unsigned char>(channels[0]);
  else test::ModelStore(format, pixel.data(), channels);
  return pixel;
}

// One destination level of channel c, in 8-bit units.
int Level(int format, int c) {
  if (format == ZM_FMT_RGB555) return 8;
  if (format == ZM_FMT_RGB565) return c == 1 ? 4 : 8;
  return 1;
}

// The source's side: the window's end rounded up to whole pixels.
std::uint32_t SourceSide(const Window& w, std::uint32_t count, double step) {
  return static_cast<std::uint32_t>(std::ceil(w.origin + count * step + w.margin));
}

// One call on a flat source of srcWidth x srcHeight from the window's origin on both axes;
// every destination pixel must show the source's colour as the destination holds it.
struct Call {
  int srcFormat, dstFormat, mode;
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  double origin, stepX, stepY;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.srcFormat << "->" << c.dstFormat << " mode " << c.mode << ", " << c.srcWidth << "x"
            << c.srcHeight << " -> " << c.dstWidth << "x" << c.dstHeight << " from " << c.origin
            << " by " << c.stepX << " x " << c.stepY;
}

void CheckFlat(const Call& c) {
  const std::size_t sb = PixelBytes(c.srcFormat), db = PixelBytes(c.dstFormat);
  const std::vector<unsigned char> srcPixel = PixelOf(c.srcFormat, kColour);
  GuardedBuffer src(c.srcWidth * sb * c.srcHeight);
  for (std::size_t i = 0; i < src.size(); i += sb) std::memcpy(&src[i], srcPixel.data(), sb);

  // The flat colour as the source holds it, then as the destination can hold it.
  const std::array<int, 4> want =
      Channels(c.dstFormat, PixelOf(c.dstFormat, Channels(c.srcFormat, srcPixel.data())).data());
  const std::size_t rowBytes = db * c.dstWidth, stride = rowBytes + 3;
  GuardedBuffer dst(stride * (c.dstHeight - 1) + rowBytes);
  dst.fill(kPadding);
  const unsigned char background[4] = {0x11, 0xEE, 0x22, 0xDD};
  ResizeDispatch({dst.data(), c.dstWidth, c.dstHeight, static_cast<std::ptrdiff_t>(stride),
                  c.dstFormat, src.data(), c.srcWidth, c.srcHeight, c.srcWidth * sb, c.srcFormat,
                  c.origin, c.stepX, c.origin, c.stepY, c.mode, background});

  const bool colour24Or32 = c.srcFormat != ZM_FMT_GRAY8 && sb >= 3 && db >= 3;
  const bool box = colour24Or32 && (c.mode == ZM_MODE_BOX || c.mode == ZM_MODE_BOX_BG) &&
                   c.stepX >= 2.0 && c.stepY >= 2.0;
  const int channels = c.dstFormat == ZM_FMT_GRAY8 ? 1 : 3;
  for (std::uint32_t y = 0; y < c.dstHeight; ++y) {
    const unsigned char* row = dst.data() + y * stride;
    for (std::uint32_t x = 0; x < c.dstWidth; ++x) {
      const std::array<int, 4> got = Channels(c.dstFormat, row + db * x);
      for (int ch = 0; ch < channels; ++ch) {
        const int level = Level(c.dstFormat, ch);
        // The box division may end one level below the mean.
        const int low = want[ch] - (box || level > 1 ? level : 0);
        const int high = want[ch] + (level > 1 ? level : 0);
        ASSERT_TRUE(got[ch] >= low && got[ch] <= high)
            << c << ": pixel " << x << ", " << y << " channel " << ch << " is " << got[ch]
            << ", the source's " << want[ch];
      }
    }
    if (y + 1 < c.dstHeight) {
      for (std::size_t b = rowBytes; b < stride; ++b)
        ASSERT_EQ(row[b], kPadding) << c << ": padding after row " << y;
    }
  }
}

void CheckFlat(const Case& c) {
  constexpr std::uint32_t kDstWidth = 37, kDstHeight = 6;
  const Window& w = *c.window;
  SCOPED_TRACE(testing::Message() << c);
  // Field pairs count rows in pairs of source rows.
  const std::uint32_t srcHeight =
      SourceSide(w, kDstHeight, c.stepY) * (c.mode == ZM_MODE_FIELDS ? 2 : 1);
  CheckFlat({c.srcFormat, c.dstFormat, c.mode, SourceSide(w, kDstWidth, c.stepX), srcHeight,
             kDstWidth, kDstHeight, w.origin, c.stepX, c.stepY});
}

std::vector<std::array<int, 2>> EveryPair() {
  std::vector<std::array<int, 2>> pairs = {{ZM_FMT_GRAY8, ZM_FMT_GRAY8}};
  for (const int s : kColourFormats)
    for (const int d : kColourFormats) pairs.push_back({s, d});
  return pairs;
}

TEST(FlatSource, StaysFlatThroughEveryWindowInsideIt) {
  for (const auto& [srcFormat, dstFormat] : EveryPair()) {
    for (int mode = ZM_MODE_NEAREST; mode <= ZM_MODE_FIELDS; ++mode) {
      for (std::size_t s = 0; s < std::size(kSteps); ++s) {
        // The same step on both axes, and each axis its own.
        const double stepX = kSteps[s];
        for (const double stepY : {stepX, kSteps[(s + 3) % std::size(kSteps)]}) {
          for (const Window& window : kWindows) {
            if (stepX < window.minStep || stepY < window.minStep) continue;
            CheckFlat({srcFormat, dstFormat, mode, stepX, stepY, &window});
            if (testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// Field pairs over the whole picture: an odd destination height ends on a pair of one
// row, and an odd source height on a source row without a pair, which put the last
// destination pair past the last whole source pair; its rows still read the source. Each
// height pair is taken as the usual whole-picture call (steps of source over destination
// size), reductions and the same size; the columns are reduced, since at a step of 1
// the last column lies on the source's last pixel, which the rule of the columns leaves out.
TEST(FlatSource, FieldPairsOfTheWholePictureStayFlat) {
  constexpr std::uint32_t kHeights[][2] = {
      {480, 239}, {480, 240}, {101, 60}, {101, 51}, {101, 50}, {100, 51},
      {100, 99},  {40, 21},   {41, 21},  {41, 20},  {41, 13},  {40, 13},
      {9, 5},     {9, 9},     {8, 8},    {10, 3},   {11, 4},
  };
  for (const auto& [srcFormat, dstFormat] : EveryPair()) {
    for (const auto& [srcHeight, dstHeight] : kHeights) {
      for (const std::uint32_t dstWidth : {19u, 25u}) {
        constexpr std::uint32_t kSrcWidth = 38;
        CheckFlat({srcFormat, dstFormat, ZM_MODE_FIELDS, kSrcWidth, srcHeight, dstWidth, dstHeight,
                   0.0, static_cast<double>(kSrcWidth) / dstWidth,
                   static_cast<double>(srcHeight) / dstHeight});
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace viru
