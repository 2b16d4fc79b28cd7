// The colour formats' loads and stores: the whole-pixel ones that the vector kernels use
// and the channel-at-a-time ones of the portable kernels must agree, and packing must undo
// widening.
#include "pixel_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace viru {
namespace {

template <ColourFormat kFormat>
void ExpectLoadsAndStoresAgree(std::mt19937& rng) {
  using F = PixelFormat<kFormat>;
  for (int trial = 0; trial < 4096; ++trial) {
    unsigned char pixel[4];
    for (unsigned char& byte : pixel) byte = static_cast<unsigned char>(rng());
    const std::uint32_t channels = LoadChannels<kFormat>(pixel);
    for (int c = 0; c < F::kChannels; ++c) {
      EXPECT_EQ(F::Load(pixel, c), ByteOf(channels, c))
          << static_cast<int>(kFormat) << " channel " << c;
    }
    const PixelChannels ch{static_cast<int>(rng() & 0xFF), static_cast<int>(rng() & 0xFF),
                           static_cast<int>(rng() & 0xFF), static_cast<int>(rng() & 0xFF)};
    unsigned char byChannel[4] = {1, 2, 3, 4}, whole[4] = {1, 2, 3, 4};
    F::Store(byChannel, ch);
    StorePixel<kFormat>(whole, static_cast<std::uint32_t>(ch[0]) | (std::uint32_t(ch[1]) << 8) |
                                   (std::uint32_t(ch[2]) << 16) | (std::uint32_t(ch[3]) << 24));
    for (int b = 0; b < 4; ++b) ASSERT_EQ(byChannel[b], whole[b]) << static_cast<int>(kFormat);
  }
}

TEST(PixelFormats, ChannelLoadsAndStoresAgreeWithWholePixelOnes) {
  std::mt19937 rng(25);
  ExpectLoadsAndStoresAgree<ColourFormat::kRgb24>(rng);
  ExpectLoadsAndStoresAgree<ColourFormat::kRgb32>(rng);
  ExpectLoadsAndStoresAgree<ColourFormat::kRgb565>(rng);
  ExpectLoadsAndStoresAgree<ColourFormat::kRgb555>(rng);
}

// Every word: widening leaves the new low bits 0, and packing gives the word back; RGB555's
// bit 15 comes from the lowest bit of the fourth channel, which widening leaves 0.
TEST(PixelFormats, PackingUndoesWideningForEveryWord) {
  for (std::uint32_t word = 0; word < 0x10000; ++word) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(word),
                                    static_cast<unsigned char>(word >> 8)};
    unsigned char back[2];
    const std::uint32_t rgb565 = LoadChannels<ColourFormat::kRgb565>(bytes);
    ASSERT_EQ(rgb565 & 0xFF070307u, 0u) << word;
    StorePixel<ColourFormat::kRgb565>(back, rgb565);
    ASSERT_EQ(LoadWord(back), word);
    const std::uint32_t rgb555 = LoadChannels<ColourFormat::kRgb555>(bytes);
    ASSERT_EQ(rgb555 & 0xFF070707u, 0u) << word;
    StorePixel<ColourFormat::kRgb555>(back, rgb555 | ((word >> 15) << 24));
    ASSERT_EQ(LoadWord(back), word);
  }
}

// Where each channel sits, as the public header describes the words.
TEST(PixelFormats, WordChannelsSitWhereThePublicHeaderSays) {
  struct Case {
    ColourFormat format;
    std::uint32_t word;
    std::uint32_t channels;  // B, G, R in bytes 0-2
  };
  const Case cases[] = {
      {ColourFormat::kRgb565, 0x001F, 0x0000F8}, {ColourFormat::kRgb565, 0x07E0, 0x00FC00},
      {ColourFormat::kRgb565, 0xF800, 0xF80000}, {ColourFormat::kRgb555, 0x001F, 0x0000F8},
      {ColourFormat::kRgb555, 0x03E0, 0x00F800}, {ColourFormat::kRgb555, 0x7C00, 0xF80000},
      {ColourFormat::kRgb555, 0x8000, 0x000000},
  };
  for (const Case& c : cases) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(c.word),
                                    static_cast<unsigned char>(c.word >> 8)};
    const std::uint32_t channels = c.format == ColourFormat::kRgb565
                                       ? LoadChannels<ColourFormat::kRgb565>(bytes)
                                       : LoadChannels<ColourFormat::kRgb555>(bytes);
    EXPECT_EQ(channels, c.channels) << std::hex << c.word;
  }
}

}  // namespace
}  // namespace viru
