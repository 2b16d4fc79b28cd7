// Pictures fitted while they load keep the whole photo's fine detail and geometry. From
// a JPEG decoded at a reduced scale, the fitted picture stays within 38 dB PSNR of the
// same fitting made from a whole decode, for patterns that alias first (text, stripes, a
// zone plate): a decode whose output is about the fitted size leaves the resampler
// nothing to filter and falls to 20-33 dB on them, and one that leaves it 2x to 36-38 dB
// on the zone plate. And a photo of any size, not only a multiple of 8, lands where a
// Lanczos-3 reduction of its whole decode, computed here in double precision, puts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image.h"
#include "rastera.h"

namespace {

using fixtures::Rgba;

Rgba Grey(int width, int height, const std::function<int(int, int)>& level) {
  Rgba picture{width, height, {}};
  picture.pixels.reserve(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(std::clamp(level(x, y), 0, 255));
      picture.pixels.insert(picture.pixels.end(), {v, v, v, 255});
    }
  return picture;
}

// Lines of made-up glyphs: dark strokes on white in cells of 6 x 9 units of scale
// pixels each, a blank unit between letters and two between lines, as print
// photographed or scanned looks.
int Text(int x, int y, int scale) {
  const int ux = x / scale, uy = y / scale;
  const int cx = ux / 6, cy = uy / 9, gx = ux % 6, gy = uy % 9;
  if (gx == 5 || gy >= 7) return 255;
  const uint32_t glyph =
      (static_cast<uint32_t>(cx) * 2654435761u) ^ (static_cast<uint32_t>(cy) * 40503u + 0x9E37u);
  const bool stroke = (gy == 0 && (glyph & 1)) || (gy == 3 && (glyph & 2)) ||
                      (gy == 6 && (glyph & 4)) || (gx == 0 && (glyph & 8)) ||
                      (gx == 4 && (glyph & 16)) || (gx == 2 && (glyph & 32));
  return stroke ? 20 : 255;
}

// Hard-edged diagonal stripes 20 pixels apart: fabric, blinds, railings, whose period
// lands near the fitted picture's own finest.
int Stripes(int x, int y) { return (x + 2 * y) % 20 < 10 ? 30 : 230; }

// A zone plate: rings whose frequency grows from the centre up to 0.4 cycles per
// pixel at the middle of each edge.
int ZonePlate(int x, int y, int side) {
  const double dx = x - side / 2.0, dy = y - side / 2.0;
  const double k = 3.14159265358979 * 0.4 / (side / 2.0);  // phase k r^2: frequency k r / pi
  return static_cast<int>(std::lround(127.5 + 110 * std::cos(k * (dx * dx + dy * dy))));
}

double Psnr(RaHandle a, RaHandle b) {
  int w = 0, h = 0, bw = 0, bh = 0;
  RA_DibGetSize(a, &w, &h);
  RA_DibGetSize(b, &bw, &bh);
  EXPECT_EQ(std::pair(w, h), std::pair(bw, bh));
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RaColor p = fixtures::PixelOf(a, x, y), q = fixtures::PixelOf(b, x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const double d =
            static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
        sum += d * d;
      }
    }
  const double mse = sum / (3.0 * w * h);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Case {
  const char* name;
  Rgba picture;
  int fitWidth, fitHeight;
};

// Decoding at the scale whose output just covers the fitted size gives 22-34 dB on
// these; the scale that leaves the resampler at least 3x gives 38 dB and more.
TEST(Fidelity, ReducedDecodeKeepsFineDetailOfTheWholeDecode) {
  const auto text = [](int scale) { return [scale](int x, int y) { return Text(x, y, scale); }; };
  const auto zonePlate = [](int x, int y) { return ZonePlate(x, y, 960); };
  const Case cases[] = {
      // 16x, 8x, 6x and 7x: the resampler left exactly 4x, 4x, 3x and 3.5x.
      {"text 16x", Grey(1920, 1440, text(4)), 120, 90},
      {"text 8x", Grey(960, 720, text(4)), 120, 90},
      {"text 6x", Grey(960, 720, text(4)), 160, 120},
      {"small print 6x", Grey(960, 720, text(2)), 160, 120},
      {"small print 7x", Grey(1050, 770, text(2)), 150, 110},
      {"stripes 8x", Grey(960, 720, Stripes), 120, 90},
      {"stripes 6.6x", Grey(850, 640, Stripes), 128, 96},
      {"zone plate 8x", Grey(960, 960, zonePlate), 120, 120},
      {"zone plate 6x", Grey(960, 960, zonePlate), 160, 160},
  };
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("rastera-fidelity-" + std::to_string(::getpid()) + ".jpg"))
                               .string();
  for (const Case& c : cases) {
    const fixtures::Bytes jpeg = fixtures::Jpeg(c.picture, fixtures::JpegKind::Baseline, 95);
    ASSERT_TRUE(fixtures::WriteFile(path, jpeg));
    const RaNeed fitted = [&](int, int, int* w, int* h) { *w = c.fitWidth, *h = c.fitHeight; };
    // The decode was reduced, and left the resampler at least 3x on both sides.
    const rastera::Decoded decoded = rastera::DecodeAny(jpeg.data(), jpeg.size(), true, fitted);
    ASSERT_TRUE(decoded.image) << c.name;
    EXPECT_LT(decoded.image->width, c.picture.width) << c.name;
    EXPECT_GE(decoded.image->width, 3 * c.fitWidth) << c.name;
    EXPECT_GE(decoded.image->height, 3 * c.fitHeight) << c.name;
    int fullWidth = 0, fullHeight = 0;
    RaImagePtr fromReduced(
        RA_GetFileDibFitted(path.c_str(), true, fitted, &fullWidth, &fullHeight));
    EXPECT_EQ(std::pair(fullWidth, fullHeight), std::pair(c.picture.width, c.picture.height));
    RaImagePtr whole(RA_GetFileDib(path.c_str(), true));
    ASSERT_TRUE(whole) << c.name;
    RaImagePtr fromWhole(RA_DibResampleHighQuality(whole.get(), c.fitWidth, c.fitHeight));
    ASSERT_TRUE(fromReduced && fromWhole) << c.name;
    const double psnr = Psnr(fromReduced.get(), fromWhole.get());
    EXPECT_GE(psnr, 38.0) << c.name;
    ::testing::Test::RecordProperty(c.name, std::to_string(psnr));
  }
  std::filesystem::remove(path);
}

// A fitted size over a sixth of the file's leaves no scale with a 3x reduction: whole
// decode; below, the smallest scale that leaves 3x.
TEST(Fidelity, NeedOverASixthOfTheSizeDecodesWhole) {
  const fixtures::Bytes jpeg =
      fixtures::Jpeg(Grey(800, 600, Stripes), fixtures::JpegKind::Baseline, 90);
  for (const auto& [need, want] : {std::pair(401, 800), std::pair(134, 800), std::pair(133, 400),
                                   std::pair(67, 400), std::pair(66, 200), std::pair(1, 100)}) {
    const RaNeed fitted = [need = need](int, int, int* w, int* h) { *w = need, *h = 1; };
    const rastera::Decoded decoded = rastera::DecodeAny(jpeg.data(), jpeg.size(), true, fitted);
    ASSERT_TRUE(decoded.image);
    EXPECT_EQ(decoded.image->width, want) << "need " << need;
  }
}

// One axis of a Lanczos-3 reduction in double precision: for each of out samples, the
// normalised weights of the in source samples within reach of its centre.
std::vector<std::vector<std::pair<int, double>>> ModelWeights(int in, int out) {
  const auto lanczos3 = [](double x) {
    if (x == 0) return 1.0;
    if (std::abs(x) >= 3) return 0.0;
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
  };
  const double scale = static_cast<double>(in) / out;
  std::vector<std::vector<std::pair<int, double>>> all(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale;
    double sum = 0;
    for (int s = std::max(0, static_cast<int>(centre - 3 * scale));
         s <= std::min(in - 1, static_cast<int>(centre + 3 * scale)); ++s) {
      const double w = lanczos3((s + 0.5 - centre) / scale);
      all[static_cast<size_t>(i)].emplace_back(s, w), sum += w;
    }
    for (auto& [s, w] : all[static_cast<size_t>(i)]) w /= sum;
  }
  return all;
}

// The green channel of the image reduced to width x height, rounded to levels.
std::vector<double> ModelReduction(const RaImage& image, int width, int height) {
  const auto columns = ModelWeights(image.width, width), rows = ModelWeights(image.height, height);
  std::vector<double> between(static_cast<size_t>(width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < width; ++x)
      for (const auto& [s, w] : columns[static_cast<size_t>(x)])
        between[static_cast<size_t>(y) * width + x] += w * image.At(s, y)[1];
  std::vector<double> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (const auto& [s, w] : rows[static_cast<size_t>(y)])
      for (int x = 0; x < width; ++x)
        out[static_cast<size_t>(y) * width + x] += w * between[static_cast<size_t>(s) * width + x];
  for (double& v : out) v = std::clamp(std::round(v), 0.0, 255.0);
  return out;
}

double PsnrOfGreen(const std::vector<double>& model, const RaImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const double d = model[static_cast<size_t>(y) * image.width + x] - image.At(x, y)[1];
      sum += d * d;
    }
  const double mse = sum / (static_cast<double>(image.width) * image.height);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Photos of every size against multiples of 8, at each of the codec's reduced scales: the
// reduced decode is ceil(W * m / 8) pixels wide and reaches past the photo, which the
// resampler must leave out. Counted as covering the photo, it would stretch the picture
// by up to 0.2 of its pixels towards the right and bottom: 31-33 dB on these patterns
// against 53-57.
TEST(Fidelity, EveryPhotoSizeLandsWhereTheWholeDecodePutsIt) {
  struct Size {
    int photoWidth, photoHeight, width, height;
    int scale;  // of the decode, in eighths
  };
  const Size sizes[] = {
      {3999, 2999, 640, 480, 4}, {3992, 2992, 640, 480, 4},  // 1/2
      {2561, 1921, 160, 120, 2}, {2560, 1920, 160, 120, 2},  // 1/4
      {1207, 905, 50, 37, 1},    {1200, 904, 50, 37, 1},     // 1/8
      {997, 601, 200, 120, 8},                               // whole
  };
  for (const Size& size : sizes) {
    const std::string name =
        std::to_string(size.photoWidth) + "x" + std::to_string(size.photoHeight);
    // Waves 5 picture pixels apart across and 7 down: a shift of a fifth of a pixel
    // costs a quarter of a period.
    const double sx = 5.0 * size.photoWidth / size.width;
    const double sy = 7.0 * size.photoHeight / size.height;
    const Rgba photo = Grey(size.photoWidth, size.photoHeight, [&](int x, int y) {
      return static_cast<int>(std::lround(128 + 60 * std::sin(2 * std::numbers::pi * x / sx) +
                                          50 * std::sin(2 * std::numbers::pi * y / sy)));
    });
    const fixtures::Bytes jpeg = fixtures::Jpeg(photo, fixtures::JpegKind::Greyscale, 95);
    const RaNeed fitted = [&](int, int, int* w, int* h) { *w = size.width, *h = size.height; };
    EXPECT_EQ(rastera::DecodeAny(jpeg.data(), jpeg.size(), true, fitted).image->width,
              (size.photoWidth * size.scale + 7) / 8)
        << name;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("rastera-sizes-" + std::to_string(::getpid()) + ".jpg"))
                                 .string();
    ASSERT_TRUE(fixtures::WriteFile(path, jpeg));
    RaImagePtr picture(RA_GetFileDibFitted(path.c_str(), true, fitted, nullptr, nullptr));
    std::filesystem::remove(path);
    ASSERT_TRUE(picture) << name;
    ASSERT_EQ(std::pair(picture->width, picture->height), std::pair(size.width, size.height));
    const rastera::Decoded whole = rastera::DecodeAny(jpeg.data(), jpeg.size(), true, nullptr);
    const double psnr =
        PsnrOfGreen(ModelReduction(*whole.image, size.width, size.height), *picture);
    EXPECT_GE(psnr, 40.0) << name;
    ::testing::Test::RecordProperty(name, std::to_string(psnr));
  }
}

}  // namespace
