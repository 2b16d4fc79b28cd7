// Damaged files: every truncation and a sweep of byte changes over each format's
// fixture give an image or null, never a crash, an exit or a leak; a file cut
// short is always null.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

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
      EXPECT_FALSE(image) << "format " << seed[0] << seed[1] << " cut to " << length << " of "
                          << seed.size();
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
  // 65535 x 65535 screen and first frame (a larger screen alone gives the frame: below).
  const Bytes gif = fixtures::WithDeclaredSize(fixtures::Gif(fixtures::Quadrants()), 65535, 65535);
  EXPECT_EQ(RA_DecodeImage(gif.data(), gif.size(), true), nullptr);
}

// A counter of /proc/self: the largest address space the process has had (kB), or
// the bytes it has read so far.
long ProcValue(const char* file, const std::string& key) {
  std::ifstream in(std::string("/proc/self/") + file);
  std::string name;
  long value = 0;
  while (in >> name) {
    if (name == key) {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

// Each file's header or chunks ask for hundreds of megabytes or hours of work that
// its few hundred bytes cannot back: refused before anything large is allocated.
TEST(Corrupt, HostileFilesGiveNullWithinAFewMegabytes) {
  const long before = RA_LiveImageCount();
  int index = 0;
  for (const Bytes& file : fixtures::HostileSeeds()) {
    const long peakBefore = ProcValue("status", "VmPeak:");
    RaImagePtr image(RA_DecodeImage(file.data(), file.size(), true));
    EXPECT_FALSE(image) << "hostile file " << index;
    EXPECT_LT(ProcValue("status", "VmPeak:") - peakBefore, 64 * 1024) << "hostile file " << index;
    ++index;
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

// A GIF whose logical screen is far larger than its first frame: the frame alone is
// decoded, within a few megabytes, whatever the screen asks for.
TEST(Corrupt, GifScreenLargerThanItsFrameGivesTheFrame) {
  const long before = RA_LiveImageCount();
  Bytes gif = fixtures::Gif(fixtures::Quadrants(2));
  gif[6] = gif[7] = 0xFF;  // 65535 x 65535
  gif[8] = gif[9] = 0xFF;
  const long peakBefore = ProcValue("status", "VmPeak:");
  {
    RaImagePtr image(RA_DecodeImage(gif.data(), gif.size(), true));
    ASSERT_TRUE(image);
    int w = 0, h = 0;
    RA_DibGetSize(image.get(), &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(fixtures::PixelOf(image.get(), 0, 0), 0x0000FFu);  // red
    EXPECT_EQ(fixtures::PixelOf(image.get(), 1, 1), 0xFFFFFFu);  // white
  }
  EXPECT_LT(ProcValue("status", "VmPeak:") - peakBefore, 64 * 1024);
  EXPECT_EQ(RA_LiveImageCount(), before);
}

// Repeated scans within the budget still decode; past it the file is refused
// before the codec goes through them all.
TEST(Corrupt, ScanBudget) {
  const Bytes within = fixtures::JpegWithRepeatedLastScan(20);
  EXPECT_TRUE(RaImagePtr(RA_DecodeImage(within.data(), within.size(), true)));
  const Bytes past = fixtures::JpegWithRepeatedLastScan(150);
  EXPECT_FALSE(RaImagePtr(RA_DecodeImage(past.data(), past.size(), true)));
}

// A file that is no image is refused after its first bytes, however large it is.
TEST(Corrupt, LargeNonImageIsNotReadWhole) {
  char path[] = "/tmp/rastera-large-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "not an image", 12), 12);
  ASSERT_EQ(::ftruncate(fd, 400L << 20), 0);  // sparse: no disk space used
  ::close(fd);
  const long readBefore = ProcValue("io", "rchar:");
  EXPECT_EQ(RA_GetFileDib(path, true), nullptr);
  const long readAfter = ProcValue("io", "rchar:");
  std::remove(path);
  EXPECT_LT(readAfter - readBefore, 1 << 20);
}

// Replays the fuzz entry over the seeds with bytes overwritten, set to extremes
// and cut at random, from a fixed seed so that a failure can be repeated.
TEST(Corrupt, MutatedSeedsNeverCrash) {
  const long before = RA_LiveImageCount();
  std::mt19937 random(20261214);
  for (const Bytes& seed : fixtures::AllSeeds()) {
    for (int round = 0; round < 400; ++round) {
      Bytes mutated = seed;
      fixtures::Mutate(mutated, random);
      LLVMFuzzerTestOneInput(mutated.data(), mutated.size());
    }
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

}  // namespace
