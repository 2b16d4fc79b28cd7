// The row converters: every 16-bit word and every 24-bit colour against the channel
// rules written out independently (bit 15 of RGB555 set unless a 32-bit X byte gives it), the
// worked values, and runs that start at odd addresses and end at an inaccessible page.
#include "row_converters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/guarded_buffer.h"

namespace viru {
namespace {

struct Bgrx {
  int b, g, r, x;
  bool operator==(const Bgrx&) const = default;
};

// The expected results, from bit masks rather than from the shifts the converters use.
Bgrx Widen555(std::uint32_t v) {
  return {int(v & 0x001F) << 3, int(v & 0x03E0) >> 2, int(v & 0x7C00) >> 7, 0xFF};
}
Bgrx Widen565(std::uint32_t v) {
  return {int(v & 0x001F) << 3, int(v & 0x07E0) >> 3, int(v & 0xF800) >> 8, 0xFF};
}
std::uint32_t Narrow565(int b, int g, int r) {
  return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
}
std::uint32_t Narrow555(int b, int g, int r, int bit15) {
  return (bit15 << 15) | ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
}

std::uint32_t Word(const unsigned char* p) { return p[0] | (p[1] << 8); }

struct FromWords {
  const char* name;
  RowConverter convert;
  int dstBytes;
  Bgrx (*expected)(std::uint32_t);
};

// Every 16-bit word, in one row, at an odd address, with the row ending at a guard page.
TEST(RowConverters, EveryWordWidensByShiftsAlone) {
  const FromWords cases[] = {
      {"555To24", ConvertRow555To24, 3, Widen555},
      {"555To32", ConvertRow555To32, 4, Widen555},
      {"565To24", ConvertRow565To24, 3, Widen565},
      {"565To32", ConvertRow565To32, 4, Widen565},
  };
  constexpr std::uint32_t kWords = 65536;
  std::vector<unsigned char> src(2 * kWords + 1);
  for (std::uint32_t v = 0; v < kWords; ++v) {
    src[1 + 2 * v] = static_cast<unsigned char>(v);
    src[2 + 2 * v] = static_cast<unsigned char>(v >> 8);
  }
  for (const FromWords& c : cases) {
    test::GuardedBuffer dst(std::size_t(c.dstBytes) * kWords);
    c.convert(dst.data(), src.data() + 1, kWords);
    for (std::uint32_t v = 0; v < kWords; ++v) {
      const unsigned char* p = dst.data() + c.dstBytes * v;
      const Bgrx got{p[0], p[1], p[2], c.dstBytes == 4 ? p[3] : 0xFF};
      ASSERT_EQ(got, c.expected(v)) << c.name << " word " << v;
    }
  }
}

TEST(RowConverters, EveryWordBetweenTheSixteenBitFormats) {
  constexpr std::uint32_t kWords = 65536;
  std::vector<unsigned char> src(2 * kWords);
  for (std::uint32_t v = 0; v < kWords; ++v) {
    src[2 * v] = static_cast<unsigned char>(v);
    src[2 * v + 1] = static_cast<unsigned char>(v >> 8);
  }
  test::GuardedBuffer to565(2 * kWords + 1), to555(2 * kWords + 1);
  ConvertRow555To565(to565.data() + 1, src.data(), kWords);
  ConvertRow565To555(to555.data() + 1, src.data(), kWords);
  for (std::uint32_t v = 0; v < kWords; ++v) {
    // Red and green move up one bit, green's new low bit is 0, bit 15 is ignored.
    ASSERT_EQ(Word(to565.data() + 1 + 2 * v), (v & 0x1F) | ((v & 0x3E0) << 1) | ((v & 0x7C00) << 1))
        << v;
    // Green's low bit is dropped, red moves down one bit, bit 15 is set.
    ASSERT_EQ(Word(to555.data() + 1 + 2 * v),
              0x8000 | (v & 0x1F) | ((v >> 1) & 0x3E0) | ((v >> 1) & 0x7C00))
        << v;
  }
}

// Every 24-bit colour, with the X byte of the 32-bit source varying its low bit.
TEST(RowConverters, EveryColourNarrowsByDroppingLowBits) {
  constexpr std::uint32_t kRow = 4096;
  std::vector<unsigned char> src24(3 * kRow), src32(4 * kRow);
  std::vector<unsigned char> out(2 * kRow);
  for (std::uint32_t base = 0; base < (1u << 24); base += kRow) {
    for (std::uint32_t i = 0; i < kRow; ++i) {
      const std::uint32_t c = base + i;
      for (int k = 0; k < 3; ++k)
        src24[3 * i + k] = src32[4 * i + k] = static_cast<unsigned char>(c >> (8 * k));
      src32[4 * i + 3] = static_cast<unsigned char>(c * 7 + (c >> 9));
    }
    const auto check = [&](RowConverter convert, const unsigned char* src, int srcBytes, bool is565,
                           const char* name) {
      convert(out.data(), src, kRow);
      for (std::uint32_t i = 0; i < kRow; ++i) {
        const unsigned char* p = src + srcBytes * i;
        const int bit15 = srcBytes == 4 ? p[3] & 1 : 1;
        const std::uint32_t expected =
            is565 ? Narrow565(p[0], p[1], p[2]) : Narrow555(p[0], p[1], p[2], bit15);
        ASSERT_EQ(Word(out.data() + 2 * i), expected) << name << " colour " << base + i;
      }
    };
    check(ConvertRow24To565, src24.data(), 3, true, "24To565");
    check(ConvertRow24To555, src24.data(), 3, false, "24To555");
    check(ConvertRow32To565, src32.data(), 4, true, "32To565");
    check(ConvertRow32To555, src32.data(), 4, false, "32To555");
  }
}

std::vector<unsigned char> Convert(RowConverter convert, std::vector<unsigned char> src,
                                   std::size_t dstBytes) {
  std::vector<unsigned char> dst(dstBytes);
  convert(dst.data(), src.data(), 1);
  return dst;
}
using Bytes = std::vector<unsigned char>;

TEST(RowConverters, WorkedValues) {
  // White narrows to every colour bit; bit 15 follows only the X byte's low bit.
  EXPECT_EQ(Convert(ConvertRow24To565, {255, 255, 255}, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Convert(ConvertRow24To555, {255, 255, 255}, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Convert(ConvertRow32To555, {255, 255, 255, 0xFF}, 2), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(Convert(ConvertRow32To555, {255, 255, 255, 0xFE}, 2), (Bytes{0xFF, 0x7F}));
  EXPECT_EQ(Convert(ConvertRow32To565, {255, 255, 255, 0x00}, 2), (Bytes{0xFF, 0xFF}));
  // Low bits are dropped, never rounded.
  EXPECT_EQ(Convert(ConvertRow24To565, {7, 3, 7}, 2), (Bytes{0, 0}));
  EXPECT_EQ(Convert(ConvertRow24To555, {7, 3, 7}, 2), (Bytes{0, 0x80}));
  EXPECT_EQ(Convert(ConvertRow32To565, {7, 3, 7, 1}, 2), (Bytes{0, 0}));
  // Widening leaves the new low bits 0; the 32-bit fourth byte is 0xFF.
  EXPECT_EQ(Convert(ConvertRow565To32, {0xFF, 0xFF}, 4), (Bytes{248, 252, 248, 0xFF}));
  EXPECT_EQ(Convert(ConvertRow555To24, {0xFF, 0x7F}, 3), (Bytes{248, 248, 248}));
  EXPECT_EQ(Convert(ConvertRow555To24, {0xFF, 0xFF}, 3), (Bytes{248, 248, 248}));
  EXPECT_EQ(Convert(ConvertRow555To32, {0x00, 0x80}, 4), (Bytes{0, 0, 0, 0xFF}));
  // Green gains or loses its sixth bit.
  EXPECT_EQ(Convert(ConvertRow555To565, {0xFF, 0x7F}, 2), (Bytes{0xDF, 0xFF}));  // 31, 62, 31
  EXPECT_EQ(Convert(ConvertRow555To565, {0x21, 0x04}, 2), (Bytes{0x41, 0x08}));  // 1, 2, 1
  EXPECT_EQ(Convert(ConvertRow565To555, {0xE0, 0x07}, 2), (Bytes{0xE0, 0x83}));  // green 63 -> 31
  EXPECT_EQ(Convert(ConvertRow565To555, {0x20, 0x00}, 2), (Bytes{0x00, 0x80}));  // green 1 -> 0
}

struct AnyConverter {
  const char* name;
  RowConverter convert;
  int srcBytes, dstBytes;
};
constexpr AnyConverter kAll[] = {
    {"32To565", ConvertRow32To565, 4, 2},   {"32To555", ConvertRow32To555, 4, 2},
    {"24To565", ConvertRow24To565, 3, 2},   {"24To555", ConvertRow24To555, 3, 2},
    {"565To32", ConvertRow565To32, 2, 4},   {"565To24", ConvertRow565To24, 2, 3},
    {"565To555", ConvertRow565To555, 2, 2}, {"555To32", ConvertRow555To32, 2, 4},
    {"555To24", ConvertRow555To24, 2, 3},   {"555To565", ConvertRow555To565, 2, 2},
    {"32To24", ConvertRow32To24, 4, 3},     {"24To32", ConvertRow24To32, 3, 4},
};

// Runs of every length up to 9, at every offset within a word: the source is read up to
// its last byte and no further, nothing before or after the destination run is written,
// and each pixel converts as it does alone.
TEST(RowConverters, RunsTouchExactlyTheirPixelsAtAnyAlignment) {
  for (const AnyConverter& c : kAll)
    for (std::uint32_t count = 0; count <= 9; ++count)
      for (std::size_t shift = 0; shift < 4; ++shift) {
        test::GuardedBuffer src(shift + c.srcBytes * count);
        for (std::size_t i = 0; i < src.size(); ++i)
          src[i] = static_cast<unsigned char>(i * 37 + 11);
        test::GuardedBuffer dst(1 + shift + c.dstBytes * count);
        dst.fill(0xA5);
        unsigned char* out = dst.data() + 1 + shift;
        c.convert(out, src.data() + shift, count);
        for (std::size_t i = 0; i < 1 + shift; ++i) ASSERT_EQ(dst[i], 0xA5) << c.name;
        for (std::uint32_t i = 0; i < count; ++i) {
          std::array<unsigned char, 4> alone{};
          c.convert(alone.data(), src.data() + shift + c.srcBytes * i, 1);
          for (int k = 0; k < c.dstBytes; ++k)
            ASSERT_EQ(out[c.dstBytes * i + k], alone[k]) << c.name << " count " << count;
        }
      }
}

}  // namespace
}  // namespace viru
