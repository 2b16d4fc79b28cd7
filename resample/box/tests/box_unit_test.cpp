// What sets the box units apart, pinned on worked cases: pixel sizes, what byte 3 of a
// 4-byte destination receives, and which units carry the 12 x 16 term.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "box_resize.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;

// Bytes whose last one sits before a guard page.
class Bytes {
 public:
  explicit Bytes(const std::vector<unsigned char>& bytes) : buffer_(bytes.size()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer_[i] = bytes[i];
  }
  explicit Bytes(std::size_t size, unsigned char fill) : buffer_(size) { buffer_.fill(fill); }
  unsigned char* data() { return buffer_.data(); }
  std::vector<unsigned char> contents() {
    return {buffer_.data(), buffer_.data() + buffer_.size()};
  }

 private:
  GuardedBuffer buffer_;
};

using Pixels = std::vector<unsigned char>;

TEST(BoxUnits, ThirtyTwoToThirtyTwoAveragesAllFourBytes) {
  // One row of four pixels holding 10, 11, 12, 13 in every byte.
  Pixels row;
  for (unsigned char v : {10, 11, 12, 13}) row.insert(row.end(), 4, v);
  Bytes src(row);
  const SrcOffset offsets[] = {0, 0, 0, 8};
  const std::uint32_t widths[] = {0, 0, 2, 2};
  Bytes dst(16, 0x77);
  BoxRow32To32(dst.data(), src.data(), offsets, widths, 4, 16, 1);
  EXPECT_EQ(dst.contents(), (Pixels{0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 12, 12, 12, 12}));
  // The row read as two rows of two pixels: 2 x 2 gives 46 >> 2 in every byte.
  const SrcOffset origin[] = {0};
  const std::uint32_t two[] = {2};
  Bytes square(4, 0x77);
  BoxRow32To32(square.data(), src.data(), origin, two, 1, 8, 2);
  EXPECT_EQ(square.contents(), (Pixels{11, 11, 11, 11}));
}

TEST(BoxUnits, ThirtyTwoToThirtyTwoCopiesOneByOneBoxesWithTheirFourthByte) {
  Bytes src({1, 2, 3, 4, 5, 6, 7, 8});
  const SrcOffset offsets[] = {4, 0};
  const std::uint32_t widths[] = {1, 1};
  Bytes dst(8, 0);
  BoxRow32To32(dst.data(), src.data(), offsets, widths, 2, 8, 1);
  EXPECT_EQ(dst.contents(), (Pixels{5, 6, 7, 8, 1, 2, 3, 4}));
}

// White colour bytes over zero fourth bytes: the fourth byte is averaged like the others,
// and 1 x 3 gives 254 in every byte that is not 0.
TEST(BoxUnits, ThirtyTwoToThirtyTwoAveragesTheFourthByte) {
  Pixels row;
  for (int i = 0; i < 12; ++i) row.push_back(i % 4 == 3 ? 0 : 255);
  Bytes src(row);
  const SrcOffset origin[] = {0};
  const std::uint32_t three[] = {3};
  Bytes dst(4, 0x77);
  BoxRow32To32(dst.data(), src.data(), origin, three, 1, 12, 1);
  EXPECT_EQ(dst.contents(), (Pixels{254, 254, 254, 0}));
}

// Blue sums of 578 over a 12 x 16 box: 3 with the extra term, 2 without it. Only the
// 32-bit to 32-bit unit lacks the term.
TEST(BoxUnits, OnlyThirtyTwoToThirtyTwoLacksTheTwelveBySixteenTerm) {
  constexpr int kRows = 12, kColumns = 16;
  const SrcOffset origin[] = {0};
  const std::uint32_t widths[] = {kColumns};
  for (const int srcBytes : {3, 4}) {
    Pixels bytes(kRows * kColumns * srcBytes, 0);
    bytes[0] = 255;
    bytes[srcBytes] = 255;
    bytes[2 * srcBytes] = 68;
    Bytes src(bytes);
    const std::size_t stride = kColumns * srcBytes;
    const auto blue = [&](BoxRowFn row, int dstBytes) {
      Bytes dst(dstBytes, 0x77);
      row(dst.data(), src.data(), origin, widths, 1, stride, kRows);
      return dst.contents()[0];
    };
    if (srcBytes == 3) {
      EXPECT_EQ(blue(&BoxRow24To24, 3), 3);
      EXPECT_EQ(blue(&BoxRow24To32, 4), 3);
    } else {
      EXPECT_EQ(blue(&BoxRow32To24, 3), 3);
      EXPECT_EQ(blue(&BoxRow32To32, 4), 2);
    }
  }
}

// The 14 x 8 term is in every unit: a sum of 561 gives 5 there and 4 under 16 x 7.
TEST(BoxUnits, EveryUnitCarriesTheFourteenByEightTerm) {
  const struct {
    BoxRowFn row;
    int srcBytes, dstBytes;
  } units[] = {
      {&BoxRow24To24, 3, 3}, {&BoxRow24To32, 3, 4}, {&BoxRow32To24, 4, 3}, {&BoxRow32To32, 4, 4}};
  for (const auto& unit : units) {
    for (const auto [rows, columns, expected] : {std::array{14, 8, 5}, std::array{16, 7, 4}}) {
      Pixels bytes(rows * columns * unit.srcBytes, 0);
      bytes[0] = 255;
      bytes[unit.srcBytes] = 255;
      bytes[2 * unit.srcBytes] = 51;
      Bytes src(bytes);
      const SrcOffset origin[] = {0};
      const std::uint32_t widths[] = {static_cast<std::uint32_t>(columns)};
      Bytes dst(unit.dstBytes, 0x77);
      unit.row(dst.data(), src.data(), origin, widths, 1,
               static_cast<std::size_t>(columns) * unit.srcBytes, rows);
      EXPECT_EQ(dst.contents()[0], expected) << rows << "x" << columns;
    }
  }
}

// Exactly three bytes per pixel, also for the last pixel of a destination that ends at a
// guard page; the source's fourth bytes change nothing.
TEST(BoxUnits, ThirtyTwoToTwentyFourStoresThreeBytes) {
  Bytes src({10, 20, 30, 200, 11, 21, 31, 0});
  Bytes otherFourth({10, 20, 30, 7, 11, 21, 31, 99});
  const SrcOffset offsets[] = {0, 4};
  const std::uint32_t widths[] = {1, 1};
  Bytes dst(7, 0xEE);
  BoxRow32To24(dst.data(), src.data(), offsets, widths, 2, 8, 1);
  EXPECT_EQ(dst.contents(), (Pixels{10, 20, 30, 11, 21, 31, 0xEE}));
  Bytes tight(6, 0xEE);
  BoxRow32To24(tight.data(), otherFourth.data(), offsets, widths, 2, 8, 1);
  EXPECT_EQ(tight.contents(), (Pixels{10, 20, 30, 11, 21, 31}));
}

// Widths 0 and 2 at offsets 0 and 8 in the height-16 kernel: three zero bytes, then the
// 16 x 2 box whose rows start 8 bytes into each source row.
TEST(BoxUnits, ThirtyTwoToTwentyFourHeightSixteen) {
  constexpr int kColumns = 4, kRows = 16;
  Pixels bytes(kRows * kColumns * 4, 0);
  for (int r = 0; r < kRows; ++r) {
    for (int b = 8; b < 16; ++b) bytes[r * 16 + b] = static_cast<unsigned char>(r * 4 + b);
  }
  Bytes src(bytes);
  const SrcOffset offsets[] = {0, 8};
  const std::uint32_t widths[] = {0, 2};
  Bytes dst(6, 0xEE);
  BoxRow32To24(dst.data(), src.data(), offsets, widths, 2, 16, kRows);
  // Byte b of the box: the mean over r of (r * 4 + b) and (r * 4 + b + 4).
  EXPECT_EQ(dst.contents(), (Pixels{0, 0, 0, 40, 41, 42}));
}

// A 24-bit source has no fourth byte: the kernels store 0xFF there (a zero-width box
// stores a zero pixel), and read nothing past the last source pixel.
TEST(BoxUnits, TwentyFourToThirtyTwoStoresAnOpaqueFourthByte) {
  Bytes src({10, 20, 30, 40, 50, 60});
  const SrcOffset offsets[] = {0, 0, 3};
  const std::uint32_t widths[] = {2, 0, 1};
  Bytes dst(12, 0x77);
  BoxRow24To32(dst.data(), src.data(), offsets, widths, 3, 6, 1);
  EXPECT_EQ(dst.contents(), (Pixels{25, 35, 45, 0xFF, 0, 0, 0, 0, 40, 50, 60, 0xFF}));
}

}  // namespace
}  // namespace viru
