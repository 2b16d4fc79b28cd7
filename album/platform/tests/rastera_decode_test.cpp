// Every supported file format loads to the pixels it holds; the format is found
// from the bytes, not the name; transparency follows the load flag.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures.h"
#include "image.h"

namespace {

using fixtures::Bytes;
using fixtures::Rgba;

// One format case: the pixels the file should give back, the encoded bytes, and how far each
// channel may differ from them.
struct Case {
  std::string name;
  Rgba picture;
  Bytes file;
  int tolerance;  // per channel: lossy formats come back close, not exact
};

// Packs red into the low byte, green into the next and blue into bits 16 to 23, the layout PixelOf
// returns; alpha is dropped. For example, red {255, 0, 0} gives 0x0000FF.
RaColor ColourOf(const Rgba& picture, int x, int y) {
  const uint8_t* p = picture.At(x, y);
  return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

void ExpectClose(RaColor want, RaColor got, int tolerance, const std::string& where) {
  // Checks the three channels separately, shifting by 0, 8 and 16, so one bad channel is reported
  // on its own. A tolerance of 0 demands an exact match.
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (want >> shift) & 0xFF, b = (got >> shift) & 0xFF;
    EXPECT_LE(std::abs(a - b), tolerance)
        << where << std::hex << " want 0x" << want << " got 0x" << got;
  }
}

// 4-bit greyscale can only hold multiples of 17; 5-bit BMP fields lose three bits.
Rgba Greys() {
  // Levels run 0, 34, ..., 238 over 4 x 2 pixels. The BMP 16 case allows 8 per channel so the
  // three dropped low bits (up to 7) still pass.
  Rgba picture{4, 2, {}};
  for (int i = 0; i < 8; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 34);
    picture.pixels.insert(picture.pixels.end(), {v, v, v, 255});
  }
  return picture;
}

// Cases() is called again for every test, for the instantiation's count and for each test name, so
// it must list the same cases in the same order each time.
std::vector<Case> Cases() {
  const Rgba q = fixtures::Quadrants();
  const Rgba two = fixtures::TwoColours();
  const Rgba big = fixtures::Quadrants(32);
  const Rgba odd = fixtures::TwoColours(7);  // rows of odd length without runs
  using fixtures::BmpHeader;
  using fixtures::JpegKind;
  // Only the colour JPEG cases carry 12, the value that makes the test skip pixels near colour
  // edges.
  std::vector<Case> cases = {
      {"jpeg baseline", big, fixtures::Jpeg(big, JpegKind::Baseline), 12},
      {"jpeg progressive", big, fixtures::Jpeg(big, JpegKind::Progressive), 12},
      {"jpeg cmyk", big, fixtures::Jpeg(big, JpegKind::Cmyk), 12},
      {"png rgb 8", q, fixtures::Png(q, PNG_COLOR_TYPE_RGB, 8), 0},
      {"png rgb 16", q, fixtures::Png(q, PNG_COLOR_TYPE_RGB, 16), 0},
      {"png rgba 8", q, fixtures::Png(q, PNG_COLOR_TYPE_RGBA, 8), 0},
      {"png rgba 16 interlaced", q, fixtures::Png(q, PNG_COLOR_TYPE_RGBA, 16, true), 0},
      {"png palette 1", two, fixtures::Png(two, PNG_COLOR_TYPE_PALETTE, 1), 0},
      {"png palette 2", q, fixtures::Png(q, PNG_COLOR_TYPE_PALETTE, 2), 0},
      {"png palette 4", q, fixtures::Png(q, PNG_COLOR_TYPE_PALETTE, 4), 0},
      {"png palette 8 interlaced", big, fixtures::Png(big, PNG_COLOR_TYPE_PALETTE, 8, true), 0},
      {"png grey 4", Greys(), fixtures::Png(Greys(), PNG_COLOR_TYPE_GRAY, 4), 0},
      {"png grey 8", Greys(), fixtures::Png(Greys(), PNG_COLOR_TYPE_GRAY, 8), 0},
      {"png grey 16", Greys(), fixtures::Png(Greys(), PNG_COLOR_TYPE_GRAY, 16), 0},
      {"png grey alpha 8", Greys(), fixtures::Png(Greys(), PNG_COLOR_TYPE_GRAY_ALPHA, 8), 0},
      {"png grey alpha 16", Greys(), fixtures::Png(Greys(), PNG_COLOR_TYPE_GRAY_ALPHA, 16), 0},
      {"bmp 1 bottom-up", two, fixtures::Bmp(two, 1, false), 0},
      {"bmp 4 top-down", q, fixtures::Bmp(q, 4, true), 0},
      {"bmp 8 bottom-up", q, fixtures::Bmp(q, 8, false), 0},
      {"bmp 8 os2 1.x", q, fixtures::Bmp(q, 8, false, false, BmpHeader::Os2Core), 0},
      {"bmp 24 os2 1.x", q, fixtures::Bmp(q, 24, false, false, BmpHeader::Os2Core), 0},
      {"bmp 1 os2 2.x", two, fixtures::Bmp(two, 1, false, false, BmpHeader::Os2Full), 0},
      {"bmp 4 os2 2.x short", q, fixtures::Bmp(q, 4, false, false, BmpHeader::Os2Short), 0},
      {"bmp 8 os2 2.x", big, fixtures::Bmp(big, 8, false, false, BmpHeader::Os2Full), 0},
      {"bmp 24 os2 2.x short", q, fixtures::Bmp(q, 24, false, false, BmpHeader::Os2Short), 0},
      {"bmp rle8", big, fixtures::BmpRle(big, 8), 0},
      {"bmp rle8 absolute runs", odd, fixtures::BmpRle(odd, 8), 0},
      {"bmp rle4", big, fixtures::BmpRle(big, 4), 0},
      {"bmp rle4 absolute runs", odd, fixtures::BmpRle(odd, 4), 0},
      {"bmp rle8 os2 2.x", odd, fixtures::BmpRle(odd, 8, BmpHeader::Os2Full), 0},
      {"bmp rle4 os2 2.x", odd, fixtures::BmpRle(odd, 4, BmpHeader::Os2Full), 0},
      {"bmp 16 5-5-5", q, fixtures::Bmp(q, 16, false), 0},
      {"bmp 16 bitfields 5-6-5", q, fixtures::Bmp(q, 16, true, true), 0},
      {"bmp 16 greys", Greys(), fixtures::Bmp(Greys(), 16, false), 8},
      {"bmp 24 bottom-up", q, fixtures::Bmp(q, 24, false), 0},
      {"bmp 24 top-down", big, fixtures::Bmp(big, 24, true), 0},
      {"bmp 32", q, fixtures::Bmp(q, 32, false), 0},
      {"bmp 32 bitfields top-down", q, fixtures::Bmp(q, 32, true, true), 0},
      {"gif", q, fixtures::Gif(q), 0},
      {"gif odd size", fixtures::Quadrants(5), fixtures::Gif(fixtures::Quadrants(5)), 0},
  };
  Rgba grey = big;
  for (size_t i = 0; i < grey.pixels.size(); i += 4)
    grey.pixels[i + 1] = grey.pixels[i + 2] = grey.pixels[i];
  // The fixture writer turns the quadrants into their grey levels.
  for (size_t i = 0; i < grey.pixels.size(); i += 4) {
    const uint8_t* p = &big.pixels[i];
    // The weights sum to 256, and adding 128 rounds before the shift. For example, pure red gives
    // (255 * 77 + 128) >> 8 = 77.
    const uint8_t v = static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
    grey.pixels[i] = grey.pixels[i + 1] = grey.pixels[i + 2] = v;
  }
  // The file is encoded from the colour picture but expected as its grey levels. Its tolerance of
  // 4 is below 12, so every pixel is checked, seams included.
  cases.push_back({"jpeg greyscale", grey, fixtures::Jpeg(big, JpegKind::Greyscale), 4});
  return cases;
}

// The parameter is an index into Cases().
class DecodeTest : public ::testing::TestWithParam<size_t> {};

TEST_P(DecodeTest, LoadsThePixelsOfTheFile) {
  // Copies the case, because the vector Cases() returns lives only until the end of this
  // statement.
  const Case c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  // Named ".dat" so that only the bytes can tell the format.
  const std::string path =
      ::testing::TempDir() + "rastera_decode_" + std::to_string(GetParam()) + ".dat";
  ASSERT_TRUE(fixtures::WriteFile(path, c.file));
  // The flag true loads the image as a picture, compositing any transparency onto the fill.
  RaImagePtr image(RA_GetFileDib(path.c_str(), true));
  std::filesystem::remove(path);
  ASSERT_TRUE(image);
  int width = 0, height = 0;
  // RA_DibGetSize reports success as 1.
  ASSERT_EQ(RA_DibGetSize(image.get(), &width, &height), 1);
  ASSERT_EQ(width, c.picture.width);
  ASSERT_EQ(height, c.picture.height);
  // JPEG blurs the seams of the blocks, so lossy cases look only at pixels at
  // least two away from a colour edge.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Only cases with a tolerance of at least 12 skip anything. They skip the columns and rows
      // from half - 2 to half + 2, where the quadrants meet.
      if (c.tolerance > 0 && c.tolerance >= 12) {
        const int half = width / 2;
        if (std::abs(x - half) < 3 || std::abs(y - half) < 3) continue;
      }
      ExpectClose(ColourOf(c.picture, x, y), fixtures::PixelOf(image.get(), x, y), c.tolerance,
                  c.name + " at " + std::to_string(x) + "," + std::to_string(y));
    }
}

// Every index of Cases() becomes one test. gtest names allow only letters, digits and underscores,
// so "png rgb 8" becomes "png_rgb_8".
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                           std::string name = Cases()[info.param].name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Half-transparent red over the picture fill (white) and as a mask (its alpha).
Rgba HalfTransparentRed() {
  // Two pixels: red at alpha 128, then red at alpha 0, so only the fill or the alpha can show in
  // the second.
  Rgba picture{2, 1, {}};
  // Bytes are red, green, blue, alpha per pixel.
  picture.pixels = {255, 0, 0, 128, 255, 0, 0, 0};
  return picture;
}

TEST(DecodeTransparency, PicturesComposeAlphaOntoWhiteMasksKeepTheAlpha) {
  const Rgba red = HalfTransparentRed();
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"png rgba", fixtures::Png(red, PNG_COLOR_TYPE_RGBA, 8)},
      {"png rgba interlaced", fixtures::Png(red, PNG_COLOR_TYPE_RGBA, 8, true)},
      {"png palette tRNS", fixtures::Png(red, PNG_COLOR_TYPE_PALETTE, 8)},
      {"bmp 32 alpha", fixtures::Bmp(red, 32, false, true)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    RaImagePtr picture(RA_DecodeImage(bytes.data(), bytes.size(), true));
    RaImagePtr mask(RA_DecodeImage(bytes.data(), bytes.size(), false));
    ASSERT_TRUE(picture && mask);
    // Red stays 255, and green and blue get white times (255 - 128) / 255, that is 127 or 0x7F.
    EXPECT_EQ(fixtures::PixelOf(picture.get(), 0, 0), 0x7F7FFFu);  // red half over white
    EXPECT_EQ(fixtures::PixelOf(picture.get(), 1, 0), 0xFFFFFFu);  // clear: the fill
    // A mask carries the alpha, 128, in all three channels.
    EXPECT_EQ(fixtures::PixelOf(mask.get(), 0, 0), 0x808080u);
    EXPECT_EQ(fixtures::PixelOf(mask.get(), 1, 0), 0x000000u);
  }
}

TEST(DecodeTransparency, GifTransparentIndexShowsTheFill) {
  // A blue pixel, then one with alpha 0, which the GIF has to store as its transparent index.
  Rgba picture{2, 1, {}};
  picture.pixels = {0, 0, 255, 255, 0, 0, 0, 0};
  const Bytes gif = fixtures::Gif(picture);
  RaImagePtr image(RA_DecodeImage(gif.data(), gif.size(), true));
  ASSERT_TRUE(image);
  // Blue sits in the high byte of RaColor.
  EXPECT_EQ(fixtures::PixelOf(image.get(), 0, 0), 0xFF0000u);
  EXPECT_EQ(fixtures::PixelOf(image.get(), 1, 0), 0xFFFFFFu);
}

TEST(DecodeTransparency, OpaqueMaskLoadsItsColours) {
  // Also with an alpha channel that is opaque throughout.
  for (int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA}) {
    // If alpha became the mask here, every pixel would read 0xFFFFFF. The quadrant colours show
    // the colours were loaded instead.
    const Bytes png = fixtures::Png(fixtures::Quadrants(), colorType, 8);
    RaImagePtr mask(RA_DecodeImage(png.data(), png.size(), false));
    ASSERT_TRUE(mask);
    // Pixel (0, 0) is the red quadrant and (3, 3) the white one.
    EXPECT_EQ(fixtures::PixelOf(mask.get(), 0, 0), 0x0000FFu);
    EXPECT_EQ(fixtures::PixelOf(mask.get(), 3, 3), 0xFFFFFFu);
  }
}

TEST(DecodeFailure, MissingFileDirectoryAndUnknownBytesGiveNull) {
  // Comparing the live image count before and after shows that no failing load leaves an image
  // behind.
  const long before = RA_LiveImageCount();
  EXPECT_EQ(RA_GetFileDib("/nonexistent/photo.jpg", true), nullptr);
  // A directory exists but is no file, so it must give null too.
  EXPECT_EQ(RA_GetFileDib(::testing::TempDir().c_str(), true), nullptr);
  EXPECT_EQ(RA_GetFileDib(nullptr, true), nullptr);
  // Neither a FIFO without a writer nor an endless device may hold the load up.
  const std::string fifo = ::testing::TempDir() + "rastera_fifo_" + std::to_string(::getpid());
  // No process opens the FIFO for writing. The call must return null rather than wait for data
  // that never comes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(RA_GetFileDib(fifo.c_str(), true), nullptr);
  std::filesystem::remove(fifo);
  // /dev/zero never ends, so a load that read until the end would not return.
  EXPECT_EQ(RA_GetFileDib("/dev/zero", true), nullptr);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(RA_DecodeImage(text.data(), text.size(), true), nullptr);
  // A length of zero is refused even with a valid pointer.
  EXPECT_EQ(RA_DecodeImage(text.data(), 0, true), nullptr);
  EXPECT_EQ(RA_LiveImageCount(), before);
}

}  // namespace
