// The pixel operations and the choices the layer's header writes down, each
// pinned on the four-quadrant picture (red, green / blue, white).
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image.h"

namespace {

// Colours are packed with red in the low byte, green in the middle and blue in the high byte, so
// 0xFF0000 is blue; the first test pins this against the stored bytes.
constexpr RaColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// Each test's images must all be freed by the end: SetUp records the live image count and
// TearDown, which runs after the body's RaImagePtr locals are destroyed, expects the same count,
// so a leaked image fails the test that leaked it.
class OperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { liveBefore_ = RA_LiveImageCount(); }
  void TearDown() override { EXPECT_EQ(RA_LiveImageCount(), liveBefore_); }

  // The quadrants picture as an image, each quadrant side by side pixels.
  static RaImagePtr Quadrants(int side = 4) {
    // With the default side of 4, columns 0-1 of rows 0-1 are red, columns 2-3 green, and the
    // lower rows blue then white; the picture is made as an 8-bit RGB PNG and goes through the
    // real decoder.
    const fixtures::Bytes png = fixtures::Png(fixtures::Quadrants(side), 2 /* RGB */, 8);
    return RaImagePtr(RA_DecodeImage(png.data(), png.size(), true));
  }
  static RaColor At(const RaImagePtr& image, int x, int y) {
    return fixtures::PixelOf(image.get(), x, y);
  }
  static std::pair<int, int> SizeOf(const RaImagePtr& image) {
    // Starting at -1 makes a failed size query show as (-1, -1) in the assertion rather than as
    // whatever the stack held.
    int w = -1, h = -1;
    RA_DibGetSize(image.get(), &w, &h);
    return {w, h};
  }

 private:
  long liveBefore_ = 0;
};

// At returns the pixel's bytes in blue, green, red order, so red sits at index 2 with 255.
TEST_F(OperationsTest, ColourIsRedInTheLowByteAndPixelsAreStoredBlueGreenRed) {
  RaImagePtr red(RA_DibNew(3, 2, kRed, 0, 24));
  ASSERT_TRUE(red);
  EXPECT_EQ(SizeOf(red), std::pair(3, 2));
  EXPECT_EQ(red->At(2, 1)[0], 0);
  EXPECT_EQ(red->At(2, 1)[1], 0);
  EXPECT_EQ(red->At(2, 1)[2], 255);
  // The fourth argument changes nothing.
  RaImagePtr other(RA_DibNew(3, 2, kRed, 1, 24));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->bgr, red->bgr);
}

// libjpeg reads the file directly with RGB output, so a red and blue swap in the writer would show
// here even if the layer's own reader swapped it back.
TEST_F(OperationsTest, SavedJpegShowsRedAsRedToAnotherDecoder) {
  RaImagePtr red(RA_DibNew(16, 16, kRed, 0, 24));
  const std::string path =
      ::testing::TempDir() + "rastera_red_" + std::to_string(::getpid()) + ".jpg";
  ASSERT_EQ(RA_DibToJpeg(red.get(), path.c_str(), 100), 1);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file);
  jpeg_decompress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&codec);
  jpeg_stdio_src(&codec, file);
  jpeg_read_header(&codec, TRUE);
  codec.out_color_space = JCS_RGB;
  jpeg_start_decompress(&codec);
  EXPECT_EQ(codec.output_width, 16u);
  std::vector<uint8_t> row(16 * 3);
  JSAMPROW rows[1] = {row.data()};
  jpeg_read_scanlines(&codec, rows, 1);
  // Pixel 8 of the first row starts at byte 8 * 3 = 24; the tolerances allow for JPEG loss on a
  // flat colour.
  EXPECT_GE(row[24], 250);  // R
  EXPECT_LE(row[25], 5);
  EXPECT_LE(row[26], 5);
  // Only one of the 16 rows was read, so the decode is aborted instead of finished, since
  // finishing expects every scanline consumed.
  jpeg_abort_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  std::fclose(file);
  std::filesystem::remove(path);
}

// At side 32 each quadrant is 16 pixels wide, and the sampled points 4 and 27 lie well inside
// their quadrants, away from the seams that JPEG blurs.
TEST_F(OperationsTest, JpegRoundTripKeepsSizeAndColoursAndReportsFailures) {
  RaImagePtr picture = Quadrants(32);
  const std::string path =
      ::testing::TempDir() + "rastera_quadrants_" + std::to_string(::getpid()) + ".jpg";
  ASSERT_EQ(RA_DibToJpeg(picture.get(), path.c_str(), 100), 1);
  RaImagePtr back(RA_GetFileDib(path.c_str(), true));
  std::filesystem::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(SizeOf(back), std::pair(32, 32));
  for (auto [x, y, colour] :
       {std::tuple{4, 4, kRed}, {27, 4, kGreen}, {4, 27, kBlue}, {27, 27, kWhite}})
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>((At(back, x, y) >> shift) & 0xFF),
                  static_cast<int>((colour >> shift) & 0xFF), 3);
  // The quality given is the quality written.
  ASSERT_EQ(RA_DibToJpeg(picture.get(), path.c_str(), 100), 1);
  // At quality 100 libjpeg scales every quantisation step down to 1, while at 50 some steps stay
  // larger; that shows the quality argument reaches the encoder.
  EXPECT_EQ(fixtures::JpegLargestQuantStep(path), 1);
  ASSERT_EQ(RA_DibToJpeg(picture.get(), path.c_str(), 50), 1);
  EXPECT_GT(fixtures::JpegLargestQuantStep(path), 1);
  std::filesystem::remove(path);
  // A folder that does not exist, and a null image: 0, no file.
  const std::string missing = ::testing::TempDir() + "no_such_folder/x.jpg";
  EXPECT_EQ(RA_DibToJpeg(picture.get(), missing.c_str(), 100), 0);
  EXPECT_EQ(RA_DibToJpeg(nullptr, path.c_str(), 100), 0);
  // The file was removed above, so this proves that the null-image call wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A large image's pixel buffer is kept for the next large image, which still starts
// with every pixel zero; images of other sizes are made as ever.
TEST_F(OperationsTest, SpareBufferOfAFreedImageStartsTheNextOneClear) {
  // The white fill puts non-zero bytes into the buffer that is kept, so a reused buffer that was
  // not cleared would fail the zero check; the second round runs again after RA_ReleaseSpareMemory
  // has dropped the spare.
  for (int round = 0; round < 2; ++round) {
    RaImagePtr white(RA_DibNew(1500, 1000, kWhite, 0, 24));
    ASSERT_TRUE(white);
    white.reset();
    for (auto [w, h] : {std::pair(1500, 1000), std::pair(1400, 1000), std::pair(40, 30)}) {
      RaImagePtr next(rastera::MakeImage(w, h));
      ASSERT_TRUE(next);
      // The width is streamed into the failure message to tell the three sizes apart.
      EXPECT_EQ(next->bgr, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)) << w;
    }
    RA_ReleaseSpareMemory();
  }
}

// Of the depths tried, only 24 is accepted; 32 gives null.
TEST_F(OperationsTest, NewRefusesZeroSizesAndOtherDepths) {
  EXPECT_EQ(RA_DibNew(0, 5, kRed, 0, 24), nullptr);
  EXPECT_EQ(RA_DibNew(5, 0, kRed, 0, 24), nullptr);
  EXPECT_EQ(RA_DibNew(5, 5, kRed, 0, 32), nullptr);
  // 65535 x 65535 is beyond the pixel limit: null, not gigabytes.
  EXPECT_EQ(RA_DibNew(65535, 65535, kRed, 0, 24), nullptr);
}

// Both flips work in place and return the same image: mirroring puts green at the top left and
// white at the bottom left, turning upside down puts blue at the top left and white at the top
// right.
TEST_F(OperationsTest, FlipTrueMirrorsLeftRightFalseTurnsUpsideDown) {
  RaImagePtr image = Quadrants();
  EXPECT_EQ(RA_DibFlip(image.get(), true), image.get());
  EXPECT_EQ(At(image, 0, 0), kGreen);
  EXPECT_EQ(At(image, 0, 3), kWhite);
  image = Quadrants();
  EXPECT_EQ(RA_DibFlip(image.get(), false), image.get());
  EXPECT_EQ(At(image, 0, 0), kBlue);
  EXPECT_EQ(At(image, 3, 0), kWhite);
}

// For a quarter turn clockwise, the left column read upwards becomes the top row, so 90 puts blue
// then red on top; -270 matches 90, -90 matches 270, and 0 and 360 leave the picture as it was.
TEST_F(OperationsTest, RotateTurnsClockwiseInDegrees) {
  struct Case {
    int degrees;
    RaColor topLeft, topRight;
  };
  for (const Case c : {Case{90, kBlue, kRed},
                       {-270, kBlue, kRed},
                       {180, kWhite, kBlue},
                       {270, kGreen, kWhite},
                       {-90, kGreen, kWhite},
                       {360, kRed, kGreen},
                       {0, kRed, kGreen}}) {
    SCOPED_TRACE(c.degrees);
    RaImagePtr image = Quadrants();
    EXPECT_EQ(RA_SetRotate(image.get(), c.degrees, 0, nullptr), image.get());
    EXPECT_EQ(At(image, 0, 0), c.topLeft);
    EXPECT_EQ(At(image, 3, 0), c.topRight);
  }
}

// The third argument is the fill colour for uncovered corners: rotating 20 by 20 through 45
// degrees needs ceil(20 * 1.414...) = ceil(28.28) = 29 pixels a side, leaving the corners blue and
// the centre red.
TEST_F(OperationsTest, RotateByQuarterSwapsSidesAndFreeAnglesFillTheCorners) {
  RaImagePtr wide(RA_DibNew(6, 2, kRed, 0, 24));
  ASSERT_EQ(RA_SetRotate(wide.get(), 90, kWhite, nullptr), wide.get());
  EXPECT_EQ(SizeOf(wide), std::pair(2, 6));

  RaImagePtr square(RA_DibNew(20, 20, kRed, 0, 24));
  ASSERT_EQ(RA_SetRotate(square.get(), 45, kBlue, nullptr), square.get());
  const auto [w, h] = SizeOf(square);
  EXPECT_EQ(w, 29);  // ceil(20 * sqrt 2)
  EXPECT_EQ(h, 29);
  EXPECT_EQ(At(square, 0, 0), kBlue);
  EXPECT_EQ(At(square, 28, 28), kBlue);
  EXPECT_EQ(At(square, 14, 14), kRed);
  EXPECT_EQ(RA_SetRotate(nullptr, 45, 0, nullptr), nullptr);
}

// On grey 100, a tone of 50 adds 50 to red and takes 50 from blue, giving red 150, blue 50 and
// green unchanged; negative tones move the other way and results clamp to 0 and 255, while 101 is
// refused with null.
TEST_F(OperationsTest, ColourToneWarmsWithPositiveAndIsIdentityAtZero) {
  RaImagePtr grey(RA_DibNew(2, 2, 0x646464, 0, 24));
  RaImagePtr copy(RA_DibCopy(grey.get()));
  EXPECT_EQ(RA_SetColorTone(copy.get(), 0), copy.get());
  EXPECT_EQ(copy->bgr, grey->bgr);
  EXPECT_EQ(RA_SetColorTone(grey.get(), 50), grey.get());
  EXPECT_EQ(At(grey, 1, 1), 0x326496u);  // red 150, green 100, blue 50
  EXPECT_EQ(RA_SetColorTone(grey.get(), -100), grey.get());
  EXPECT_EQ(At(grey, 0, 0), 0x966432u);  // red 50, blue 150
  EXPECT_EQ(RA_SetColorTone(grey.get(), -100), grey.get());
  EXPECT_EQ(At(grey, 0, 0), 0xFA6400u);  // red clamped at 0, blue 250
  EXPECT_EQ(RA_SetColorTone(grey.get(), 101), nullptr);
}

// Every case agrees with brightness adding brightness * 2.55 (20 on 100 gives 151) and contrast
// scaling the distance from 128 by (100 + contrast) / 100, clamped: contrast 100 on 100 gives 128
// - 56 = 72, contrast 50 gives 128 - 42 = 86, and contrast -100 flattens to 128.
TEST_F(OperationsTest, BrightnessAndContrastFollowTheWrittenFormula) {
  RaImagePtr picture = Quadrants();
  RaImagePtr same(RA_DibCopy(picture.get()));
  EXPECT_EQ(RA_SetBrightnessAndContrast(same.get(), 1, 0, 0), same.get());
  EXPECT_EQ(same->bgr, picture->bgr);

  struct Case {
    int brightness, contrast, in, out;
  };
  for (const Case c : {Case{100, 0, 0, 255},
                       {-100, 0, 255, 0},
                       {20, 0, 100, 151},
                       {0, -100, 10, 128},
                       {0, 100, 100, 72},
                       {0, 100, 200, 255},
                       {0, 50, 100, 86}}) {
    SCOPED_TRACE(::testing::Message() << c.brightness << "/" << c.contrast << " on " << c.in);
    // Multiplying by 0x010101 copies the value into all three bytes, giving a grey.
    const RaColor grey = c.in * 0x010101u;
    RaImagePtr image(RA_DibNew(1, 1, grey, 0, 24));
    ASSERT_EQ(RA_SetBrightnessAndContrast(image.get(), 1, c.brightness, c.contrast), image.get());
    EXPECT_EQ(At(image, 0, 0), static_cast<RaColor>(c.out) * 0x010101u);
  }
  // The second argument changes nothing.
  RaImagePtr one(RA_DibCopy(picture.get())), other(RA_DibCopy(picture.get()));
  RA_SetBrightnessAndContrast(one.get(), 1, 30, -40);
  RA_SetBrightnessAndContrast(other.get(), 0, 30, -40);
  EXPECT_EQ(one->bgr, other->bgr);
  EXPECT_NE(one->bgr, picture->bgr);
  // Out-of-range brightness or contrast returns null, and the comparison with the untouched copy
  // shows the pixels were left alone.
  EXPECT_EQ(RA_SetBrightnessAndContrast(picture.get(), 1, 150, 0), nullptr);
  EXPECT_EQ(RA_SetBrightnessAndContrast(picture.get(), 1, 0, -101), nullptr);
  EXPECT_EQ(picture->bgr, same->bgr);
}

// Cropping starts at column 1, the right half of red, and a rectangle that runs past the edge is
// clipped, so (3, 3, 10, 10) leaves 1 by 1; a start outside the image or a zero width gives null.
TEST_F(OperationsTest, CopyCropAndCombineClipToTheImages) {
  RaImagePtr picture = Quadrants();
  RaImagePtr copy(RA_DibCopy(picture.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->bgr, picture->bgr);

  RaImagePtr part(RA_DibCrop(picture.get(), 1, 0, 2, 3));
  ASSERT_TRUE(part);
  EXPECT_EQ(SizeOf(part), std::pair(2, 3));
  EXPECT_EQ(At(part, 0, 0), kRed);
  EXPECT_EQ(At(part, 1, 0), kGreen);
  EXPECT_EQ(At(part, 0, 2), kBlue);
  RaImagePtr clipped(RA_DibCrop(picture.get(), 3, 3, 10, 10));
  EXPECT_EQ(SizeOf(clipped), std::pair(1, 1));
  EXPECT_EQ(RA_DibCrop(picture.get(), 4, 0, 2, 2), nullptr);
  EXPECT_EQ(RA_DibCrop(picture.get(), 0, 0, 0, 2), nullptr);

  RaImagePtr canvas(RA_DibNew(6, 6, 0, 0, 24));
  // Placed at (3, -1), picture row 1 lands on canvas row 0 and only picture columns 0 to 2 fit, so
  // canvas (5, 0) is picture (2, 1), which is green, and canvas row 3 is never reached.
  EXPECT_NE(RA_DibCombine(canvas.get(), picture.get(), 3, -1), 0);
  EXPECT_EQ(At(canvas, 2, 0), 0u);
  EXPECT_EQ(At(canvas, 3, 0), kRed);  // row 1 of the picture
  EXPECT_EQ(At(canvas, 5, 0), kGreen);
  EXPECT_EQ(At(canvas, 3, 2), kBlue);
  EXPECT_EQ(At(canvas, 3, 3), 0u);
  // Wholly outside, beyond either corner or beside the rows: nothing is drawn.
  const std::vector<uint8_t> drawn = canvas->bgr;
  // Each offset puts the picture fully off the canvas; the call still returns non-zero and no byte
  // changes, while a null source returns 0.
  for (auto [x, y] : {std::pair{100, 100}, {100, 0}, {-100, 0}, {6, 1}, {-4, 1}, {0, 6}, {0, -4}})
    EXPECT_NE(RA_DibCombine(canvas.get(), picture.get(), x, y), 0) << x << "," << y;
  EXPECT_EQ(canvas->bgr, drawn);
  EXPECT_EQ(RA_DibCombine(canvas.get(), nullptr, 0, 0), 0);
  // Onto itself, shifted: reads the picture as it was.
  EXPECT_NE(RA_DibCombine(picture.get(), picture.get(), 2, 0), 0);
  EXPECT_EQ(At(picture, 2, 0), kRed);
  EXPECT_EQ(At(picture, 3, 0), kRed);
}

// The 1-pixel strips overwrite mask columns 0 and 2, leaving black, white, grey 128, white;
// destination columns 2 to 5 of the rectangle map to those mask columns, and row 7 is outside, so
// the rectangle's right and bottom edges are exclusive.
TEST_F(OperationsTest, ComposeWeighsTheSourceByTheMaskGreyInsideTheRectangle) {
  RaImagePtr destination(RA_DibNew(8, 8, kBlue, 0, 24));
  RaImagePtr source(RA_DibNew(4, 4, kRed, 0, 24));
  // Mask columns: black, white, mid grey, white.
  RaImagePtr mask(RA_DibNew(4, 4, kWhite, 0, 24));
  RaImagePtr black(RA_DibNew(1, 4, 0, 0, 24)), grey(RA_DibNew(1, 4, 0x808080, 0, 24));
  RA_DibCombine(mask.get(), black.get(), 0, 0);
  RA_DibCombine(mask.get(), grey.get(), 2, 0);
  const RaRect rect{2, 3, 6, 7};
  EXPECT_NE(RA_DibCompose(destination.get(), source.get(), mask.get(), &rect, &rect), 0);
  EXPECT_EQ(At(destination, 2, 3), kBlue);
  EXPECT_EQ(At(destination, 3, 3), kRed);
  // Mask grey 128 gives red 255 * 128 / 255 = 128 (0x80) and keeps blue 255 * 127 / 255 = 127
  // (0x7F).
  EXPECT_EQ(At(destination, 4, 5), 0x7F0080u);  // half red over blue
  EXPECT_EQ(At(destination, 5, 6), kRed);
  EXPECT_EQ(At(destination, 1, 3), kBlue);  // outside the rectangle
  EXPECT_EQ(At(destination, 3, 7), kBlue);
  // A null mask is refused with 0.
  EXPECT_EQ(RA_DibCompose(destination.get(), source.get(), nullptr, &rect, &rect), 0);
}

// The 2 by 2 mask is stretched to 40 by 40, so its left column covers roughly the left half; the
// sampled columns 2 and 37 lie far from the middle, where the stretch may blend.
TEST_F(OperationsTest, ComposeStretchesTheMaskOverItsRectangle) {
  RaImagePtr destination(RA_DibNew(40, 40, kBlue, 0, 24));
  RaImagePtr source(RA_DibNew(40, 40, kRed, 0, 24));
  RaImagePtr mask(RA_DibNew(2, 2, kWhite, 0, 24));
  RaImagePtr black(RA_DibNew(1, 2, 0, 0, 24));
  RA_DibCombine(mask.get(), black.get(), 0, 0);  // left half black
  const RaRect whole{0, 0, 40, 40};
  EXPECT_NE(RA_DibCompose(destination.get(), source.get(), mask.get(), &whole, &whole), 0);
  EXPECT_EQ(At(destination, 2, 20), kBlue);
  EXPECT_EQ(At(destination, 37, 20), kRed);
}

// Corners sit deep inside flat quadrants, so the filter reproduces their exact colours; zero
// sizes, a null image and a width of 70000 are all refused with null.
TEST_F(OperationsTest, ResampleMakesExactlyTheSizeAskedAndKeepsFlatColours) {
  RaImagePtr picture = Quadrants(40);
  RaImagePtr smaller(RA_DibResampleHighQuality(picture.get(), 10, 7));
  ASSERT_TRUE(smaller);
  EXPECT_EQ(SizeOf(smaller), std::pair(10, 7));
  EXPECT_EQ(At(smaller, 0, 0), kRed);
  EXPECT_EQ(At(smaller, 9, 6), kWhite);
  RaImagePtr larger(RA_DibResampleHighQuality(picture.get(), 100, 30));
  ASSERT_TRUE(larger);
  EXPECT_EQ(SizeOf(larger), std::pair(100, 30));
  EXPECT_EQ(At(larger, 99, 0), kGreen);
  EXPECT_EQ(RA_DibResampleHighQuality(picture.get(), 0, 10), nullptr);
  EXPECT_EQ(RA_DibResampleHighQuality(picture.get(), 10, 0), nullptr);
  EXPECT_EQ(RA_DibResampleHighQuality(nullptr, 10, 10), nullptr);
  EXPECT_EQ(RA_DibResampleHighQuality(picture.get(), 70000, 10), nullptr);
}

// A Lanczos-3 resample computed in double precision: the filter stretched by the scale
// when shrinking, the weights cut at the edges and normalised, rows then columns.
std::vector<double> LanczosModel(const RaImage& from, int width, int height) {
  // Output pixel i is centred at (i + 0.5) * scale in source coordinates; when shrinking,
  // distances are divided by scale, so the support widens to 3 * scale source pixels on each side:
  // 37 to 11 gives scale 3.36 and about 10 source pixels each way.
  const auto weights = [](int in, int out) {
    const double scale = static_cast<double>(in) / out, stretch = std::max(scale, 1.0);
    std::vector<std::vector<std::pair<int, double>>> all(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
      const double centre = (i + 0.5) * scale;
      double sum = 0;
      for (int s = 0; s < in; ++s) {
        const double x = (s + 0.5 - centre) / stretch;
        if (std::abs(x) >= 3) continue;
        const double px = 3.14159265358979323846 * x;
        // The kernel is sinc(x) * sinc(x / 3) written out; dividing by the sum below makes each
        // pixel's weights add up to 1 even where the image edge cuts the kernel short, which keeps
        // flat colours flat.
        const double w = x == 0 ? 1 : 3 * std::sin(px) * std::sin(px / 3) / (px * px);
        all[static_cast<size_t>(i)].emplace_back(s, w);
        sum += w;
      }
      for (auto& entry : all[static_cast<size_t>(i)]) entry.second /= sum;
    }
    return all;
  };
  const auto columns = weights(from.width, width), rows = weights(from.height, height);
  std::vector<double> out(static_cast<size_t>(width) * height * 3);
  // The model keeps full precision between the row and column passes and never clamps; the result
  // is row-major BGR doubles, matching the layout of result->bgr.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (const auto& [sy, wy] : rows[static_cast<size_t>(y)])
        for (const auto& [sx, wx] : columns[static_cast<size_t>(x)])
          for (int c = 0; c < 3; ++c)
            out[(static_cast<size_t>(y) * width + x) * 3 + c] += wy * wx * from.At(sx, sy)[c];
  return out;
}

// The resampler against the model on noise, shrinking and enlarging, on sizes whose rows
// end inside and outside a 16-byte vector step: every byte within 1.5 of the model
// (clamped), which only the rounding after each pass can explain.
TEST_F(OperationsTest, ResampleIsLanczos3) {
  // A fixed seed makes the noise the same on every run; only the top byte of each linear
  // congruential step is used, because the low bits of such a generator repeat over short periods.
  std::uint32_t state = 7;
  const auto noise = [&](int w, int h) {
    RaImagePtr image(rastera::MakeImage(w, h));
    for (uint8_t& byte : image->bgr) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
    }
    return image;
  };
  // Each pair is a source size, then a target size.
  const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
      {{37, 23}, {11, 7}},   // 3.4x, 3.3x
      {{64, 48}, {16, 12}},  // 4x: rows of 48 bytes
      {{50, 40}, {25, 10}},  // 2x one way, 4x the other
      {{9, 7}, {23, 19}},    // enlarged
      {{31, 5}, {6, 5}},     // one axis kept
      {{3, 200}, {1, 33}},   // thin
  };
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(::testing::Message()
                 << from.first << "x" << from.second << " to " << to.first << "x" << to.second);
    RaImagePtr source = noise(from.first, from.second);
    RaImagePtr result(RA_DibResampleHighQuality(source.get(), static_cast<uint32_t>(to.first),
                                                static_cast<uint32_t>(to.second)));
    ASSERT_TRUE(result);
    const std::vector<double> model = LanczosModel(*source, to.first, to.second);
    double worst = 0;
    for (size_t i = 0; i < model.size(); ++i)
      worst = std::max(worst, std::abs(std::clamp(model[i], 0.0, 255.0) - result->bgr[i]));
    EXPECT_LT(worst, 1.5);
  }
}

// RA_DibGetSize on null returns 0 and leaves the outputs at 7, and RA_DibFree(nullptr) is called
// just to show it returns without harm.
TEST_F(OperationsTest, NullImagesAreRefusedEverywhere) {
  int w = 7, h = 7;
  EXPECT_EQ(RA_DibGetSize(nullptr, &w, &h), 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(RA_DibCopy(nullptr), nullptr);
  EXPECT_EQ(RA_DibCrop(nullptr, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(RA_DibFlip(nullptr, true), nullptr);
  EXPECT_EQ(RA_SetColorTone(nullptr, 0), nullptr);
  EXPECT_EQ(RA_SetBrightnessAndContrast(nullptr, 1, 0, 0), nullptr);
  RA_DibFree(nullptr);
}

}  // namespace
