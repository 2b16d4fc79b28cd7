// Damaged files: every truncation and a sweep of byte changes over each format's
// fixture give an image or null, never a crash, an exit or a leak; a file cut
// short is always null.
#include <gtest/gtest.h>

#include <random>

#include "fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using fixtures::Bytes;

TEST(Corrupt, EveryTruncationGivesNull) {
  const long before = RA_LiveImageCount();
  for (const Bytes& seed : fixtures::AllSeeds()) {
    // A GIF's last byte is its trailer, which holds no pixel.
    const size_t whole = seed[0] == 'G' ? seed.size() - 1 : seed.size();
    for (size_t length = 0; length < whole; ++length) {
      RaImagePtr image(RA_DecodeImage(seed.data(), length, true));
      EXPECT_FALSE(image) << "format " << seed[0] << seed[1] << " cut to " << length << " of " << seed.size();
    }
    RaImagePtr image(RA_DecodeImage(seed.data(), seed.size(), true));
    EXPECT_TRUE(image);
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

TEST(Corrupt, ForgedHugeSizesGiveNullWithoutAllocating) {
  Bytes bmp = fixtures::Bmp(fixtures::Quadrants(), 24, false);
  bmp[18] = bmp[19] = bmp[22] = bmp[23] = 0xFF, bmp[20] = bmp[24] = 0x7F;  // 2 G x 2 G
  EXPECT_EQ(RA_DecodeImage(bmp.data(), bmp.size(), true), nullptr);
  Bytes gif = fixtures::Gif(fixtures::Quadrants());
  gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // 65535 x 65535 screen
  EXPECT_EQ(RA_DecodeImage(gif.data(), gif.size(), true), nullptr);
}

// Replays the fuzz entry over the seeds with bytes overwritten, set to extremes
// and cut at random, from a fixed seed so that a failure can be repeated.
TEST(Corrupt, MutatedSeedsNeverCrash) {
  const long before = RA_LiveImageCount();
  std::mt19937 random(20261214);
  for (const Bytes& seed : fixtures::AllSeeds()) {
    for (int round = 0; round < 400; ++round) {
      Bytes mutated = seed;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const size_t at = random() % mutated.size();
        switch (random() % 4) {
          case 0: mutated[at] = static_cast<uint8_t>(random()); break;
          case 1: mutated[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
          case 2: mutated[at] = (random() % 2) ? 0xFF : 0x00; break;
          default: mutated.resize(at + 1); break;
        }
      }
      LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    }
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

}  // namespace
