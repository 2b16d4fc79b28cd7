// The kernel family instantiated for the other format pairs' parameters: pixel sizes,
// what byte 3 of a 4-byte destination receives, and the series without the 12 x 16 term.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "box_row.h"
#include "box_unit.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr BoxUnit k24To32{3, 4, FourthByte::kOpaque, DivisionSeriesSet::kWithTwelveBySixteenTerm};
constexpr BoxUnit k32To24{4, 3, FourthByte::kNotStored,
                          DivisionSeriesSet::kWithTwelveBySixteenTerm};
constexpr BoxUnit k32To32{4, 4, FourthByte::kSourceAverage,
                          DivisionSeriesSet::kWithoutTwelveBySixteenTerm};

// A source whose last byte sits before a guard page.
class Source {
 public:
  explicit Source(const std::vector<unsigned char>& bytes) : buffer_(bytes.size()) {
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer_[i] = bytes[i];
  }
  const unsigned char* data() const { return buffer_.data(); }

 private:
  GuardedBuffer buffer_;
};

TEST(BoxUnits, ThirtyTwoToThirtyTwoAveragesAllFourBytes) {
  // Row of four pixels holding 10, 11, 12, 13 in every byte, and one row below it.
  std::vector<unsigned char> bytes;
  for (unsigned char v : {10, 11, 12, 13}) bytes.insert(bytes.end(), 4, v);
  const Source src(bytes);
  const SrcOffset offsets[] = {0, 0, 0, 8};
  const std::uint32_t widths[] = {0, 0, 2, 2};
  GuardedBuffer dst(16);
  dst.fill(0x77);
  BoxRow<k32To32>(dst.data(), src.data(), offsets, widths, 4, 16, 1);
  const std::array<unsigned char, 16> expected{0,  0,  0,  0,  0,  0,  0,  0,
                                               10, 10, 10, 10, 12, 12, 12, 12};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
  // 2 x 2: 46 >> 2 in every byte.
  const SrcOffset origin[] = {0};
  const std::uint32_t two[] = {2};
  BoxRow<k32To32>(dst.data(), src.data(), origin, two, 1, 8, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dst[i], 11);
}

TEST(BoxUnits, ThirtyTwoToThirtyTwoFourthByteAndSeries) {
  // White colour bytes over zero fourth bytes; 1 x 3 gives 254 in every averaged byte.
  std::vector<unsigned char> bytes;
  for (int i = 0; i < 3; ++i) bytes.insert(bytes.end(), {255, 255, 255, 0});
  const Source src(bytes);
  const SrcOffset origin[] = {0};
  const std::uint32_t three[] = {3};
  std::array<unsigned char, 4> dst{};
  BoxRow<k32To32>(dst.data(), src.data(), origin, three, 1, 12, 1);
  EXPECT_EQ(dst, (std::array<unsigned char, 4>{254, 254, 254, 0}));
}

// Blue sums of 578 over a 12 x 16 box: 3 with the extra term, 2 without it.
TEST(BoxUnits, TwelveBySixteenTermBelongsToTheSeriesSet) {
  constexpr int kRows = 12, kColumns = 16;
  std::vector<unsigned char> bytes(kRows * kColumns * 4, 0);
  bytes[0] = 255;
  bytes[4] = 255;
  bytes[8] = 68;
  const Source src(bytes);
  const SrcOffset origin[] = {0};
  const std::uint32_t widths[] = {kColumns};
  std::array<unsigned char, 4> with{}, without{};
  BoxRow<k32To24>(with.data(), src.data(), origin, widths, 1, kColumns * 4, kRows);
  BoxRow<k32To32>(without.data(), src.data(), origin, widths, 1, kColumns * 4, kRows);
  EXPECT_EQ(with[0], 3);
  EXPECT_EQ(without[0], 2);
}

TEST(BoxUnits, ThirtyTwoToTwentyFourStoresThreeBytes) {
  const Source src({10, 20, 30, 200, 11, 21, 31, 0});
  const SrcOffset offsets[] = {0, 4};
  const std::uint32_t widths[] = {1, 1};
  GuardedBuffer dst(7);
  dst.fill(0xEE);
  BoxRow<k32To24>(dst.data(), src.data(), offsets, widths, 2, 8, 1);
  const std::array<unsigned char, 7> expected{10, 20, 30, 11, 21, 31, 0xEE};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

TEST(BoxUnits, TwentyFourToThirtyTwoFillsTheFourthByte) {
  const Source src({10, 20, 30, 40, 50, 60});
  const SrcOffset offsets[] = {0, 0, 3};
  const std::uint32_t widths[] = {2, 0, 1};
  GuardedBuffer dst(12);
  dst.fill(0x77);
  BoxRow<k24To32>(dst.data(), src.data(), offsets, widths, 3, 6, 1);
  const std::array<unsigned char, 12> expected{25, 35, 45, 0xFF, 0, 0, 0, 0, 40, 50, 60, 0xFF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(dst[i], expected[i]) << i;
}

}  // namespace
}  // namespace viru
