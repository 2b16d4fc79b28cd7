// Pictures keep their colours: a JPEG or PNG whose embedded ICC profile describes a
// colour space other than sRGB (a wide-gamut RGB, a grey with its own curve) loads with
// the colours a colour-managed viewer shows, in sRGB. The profiles are made with lcms2's
// own constructors (fixtures.h), the pictures stored in them from known sRGB colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "fixtures.h"
#include "rastera.h"

namespace {

using fixtures::Bytes;
using fixtures::Rgba;

using fixtures::RgbProfile;
using fixtures::Transformed;
using fixtures::WideRgbProfile;

// A still wider RGB under D50 with gamma 1.8, whose blue and green lie outside what eyes
// see.
Bytes WidestProfile() {
  return RgbProfile({0.3457, 0.3585}, {{{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}},
                    1.8);
}

// Sixteen patches of 8 x 8 (one JPEG block each, so the codec keeps them flat) in sRGB:
// primaries, secondaries, skin, sky, foliage, greys.
Rgba Patches(bool grey) {
  const uint8_t colours[16][3] = {{230, 30, 30},   {30, 200, 40},  {30, 50, 220},   {240, 200, 40},
                                  {200, 40, 200},  {40, 200, 210}, {225, 170, 140}, {110, 160, 225},
                                  {60, 110, 40},   {160, 60, 30},  {250, 250, 250}, {190, 190, 190},
                                  {128, 128, 128}, {64, 64, 64},   {20, 20, 20},    {255, 120, 0}};
  Rgba picture{32, 32, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* c = colours[(y / 8) * 4 + x / 8];
      const uint8_t g = c[1];
      picture.pixels.insert(picture.pixels.end(), {grey ? g : c[0], g, grey ? g : c[2], 255});
    }
  return picture;
}

// An image's pixels as a picture.
Rgba PictureOf(RaHandle image, int width, int height) {
  Rgba picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RaColor c = fixtures::PixelOf(image, x, y);
      picture.pixels.insert(picture.pixels.end(),
                            {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c >> 16), 255});
    }
  return picture;
}

// PSNR of an image against a picture, over red, green and blue.
double Psnr(RaHandle image, const Rgba& expected) {
  double sum = 0;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const RaColor p = fixtures::PixelOf(image, x, y);
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>((p >> (8 * c)) & 0xFF) - expected.At(x, y)[c];
        sum += d * d;
      }
    }
  const double mse = sum / (3.0 * expected.width * expected.height);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

enum class Format { Jpeg, Png };

struct Case {
  const char* name;
  Format format;
  bool grey;
  Bytes profile;      // embedded
  Bytes colourSpace;  // the profile of the stored colours; empty: a profile that cannot
                      // apply, which leaves the colours as they are stored
};

// A CMYK JPEG (inks stored inverted, with Adobe's marker) converts through its profile as
// it is read, where without one it takes a plain formula.
TEST(Colour, CmykProfileConvertsTheInks) {
  const Rgba inks = Patches(false);  // each byte 255 - ink; no black
  const Bytes profile = fixtures::CmykProfile();
  const Bytes tagged = fixtures::Jpeg(inks, fixtures::JpegKind::Cmyk, 100, profile);
  const Bytes plain = fixtures::Jpeg(inks, fixtures::JpegKind::Cmyk, 100);
  RaImagePtr picture(RA_DecodeImage(tagged.data(), tagged.size(), true));
  RaImagePtr formula(RA_DecodeImage(plain.data(), plain.size(), true));
  ASSERT_TRUE(picture && formula);
  const Rgba viewer = Transformed(inks, profile, {});
  ASSERT_FALSE(viewer.pixels.empty());
  EXPECT_GE(Psnr(picture.get(), viewer), 40.0);
  EXPECT_LT(Psnr(formula.get(), viewer), 30.0);
}

TEST(Colour, EmbeddedProfilesGiveTheColoursAViewerShows) {
  const Bytes wide = WideRgbProfile(), wideInMarkers = WideRgbProfile(true);
  // More than the 65519 bytes one APP2 marker carries.
  ASSERT_GT(wideInMarkers.size(), 65519u);
  const Bytes cut(wide.begin(), wide.begin() + static_cast<long>(wide.size() / 2));
  const Case cases[] = {
      {"wide RGB JPEG", Format::Jpeg, false, wide, wide},
      {"wide RGB JPEG, profile over several markers", Format::Jpeg, false, wideInMarkers, wide},
      {"wide RGB PNG", Format::Png, false, wide, wide},
      {"widest RGB JPEG", Format::Jpeg, false, WidestProfile(), WidestProfile()},
      {"widest RGB PNG", Format::Png, false, WidestProfile(), WidestProfile()},
      {"linear grey JPEG", Format::Jpeg, true, fixtures::GreyProfile(1.0),
       fixtures::GreyProfile(1.0)},
      {"linear grey PNG", Format::Png, true, fixtures::GreyProfile(1.0),
       fixtures::GreyProfile(1.0)},
      {"grey profile on colours", Format::Jpeg, false, fixtures::GreyProfile(1.0), {}},
      {"damaged profile", Format::Jpeg, false, cut, {}},
      // Converting would change nothing: the levels stay exactly as stored.
      {"sRGB profile", Format::Jpeg, false, fixtures::SrgbProfile(), {}},
  };
  const long before = RA_LiveImageCount();
  for (const Case& c : cases) {
    const Rgba srgb = Patches(c.grey);
    const bool converted = !c.colourSpace.empty();
    const Rgba stored = converted ? Transformed(srgb, {}, c.colourSpace, c.grey) : srgb;
    ASSERT_FALSE(stored.pixels.empty()) << c.name;
    const Bytes file =
        c.format == Format::Jpeg
            ? fixtures::Jpeg(stored,
                             c.grey ? fixtures::JpegKind::Greyscale : fixtures::JpegKind::Baseline,
                             100, c.profile)
            : fixtures::Png(stored, c.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, 8, false,
                            c.profile);
    RaImagePtr picture(RA_DecodeImage(file.data(), file.size(), true));
    // A mask is weights, not colours: it keeps the levels as they are stored.
    RaImagePtr mask(RA_DecodeImage(file.data(), file.size(), false));
    ASSERT_TRUE(picture && mask) << c.name;
    const Rgba levels = PictureOf(mask.get(), srgb.width, srgb.height);
    EXPECT_GE(Psnr(mask.get(), stored), 45.0) << c.name;
    const Rgba viewer = converted ? Transformed(levels, c.colourSpace, {}, c.grey) : levels;
    ASSERT_FALSE(viewer.pixels.empty()) << c.name;
    const double psnr = Psnr(picture.get(), viewer);
    EXPECT_GE(psnr, 45.0) << c.name;
    if (converted) {
      // The stored levels are far from the photo's colours; the picture comes back to
      // them, within what 8 bits of the profile's space keep (little of the darkest
      // greys, stored linearly).
      EXPECT_LT(Psnr(mask.get(), srgb), 30.0) << c.name;
      EXPECT_GE(Psnr(picture.get(), srgb), 35.0) << c.name;
    }
    ::testing::Test::RecordProperty(c.name, std::to_string(psnr));
  }
  EXPECT_EQ(RA_LiveImageCount(), before);
}

// The largest address space the process has had, in kB.
long PeakKilobytes() {
  std::ifstream in("/proc/self/status");
  std::string name;
  long value = -1;
  while (in >> name) {
    if (name == "VmPeak:") return (in >> value) ? value : -1;
    in.ignore(1 << 12, '\n');
  }
  return value;
}

// A profile whose table declares far more entries than it holds is ignored within a few
// megabytes: the colour library allocates and clears a table at its declared size
// before it reads it, 100 MB for this one, and here works within a budget in proportion
// to the profile.
TEST(Colour, ForgedProfileTableCostsNoMemory) {
  const Rgba stored = Patches(false);
  const Bytes file =
      fixtures::Jpeg(stored, fixtures::JpegKind::Baseline, 100, fixtures::ProfileWithForgedTable());
  const long before = PeakKilobytes();
  RaImagePtr picture(RA_DecodeImage(file.data(), file.size(), true));
  EXPECT_LT(PeakKilobytes() - before, 16 * 1024);
  ASSERT_TRUE(picture);
  EXPECT_GE(Psnr(picture.get(), stored), 45.0);  // the levels as stored
}

// A picture fitted as it loads is converted after its resample, from far fewer pixels: it
// has the colours of the whole picture converted and then resampled, but for the
// filter's overshoot at hard edges between saturated patches, clipped in the profile's
// space instead of in sRGB (39 dB here; none where there is no such edge).
TEST(Colour, FittedPictureHasTheColoursOfTheWholeOne) {
  const Bytes wide = WideRgbProfile();
  const Rgba patches = Patches(false);
  Rgba srgb{64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* c = patches.At(x / 2, y / 2);
      srgb.pixels.insert(srgb.pixels.end(), c, c + 4);
    }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("rastera-colour-" + std::to_string(::getpid()) + ".jpg"))
                               .string();
  ASSERT_TRUE(fixtures::WriteFile(path, fixtures::Jpeg(Transformed(srgb, {}, wide, false),
                                                       fixtures::JpegKind::Baseline, 100, wide)));
  const RaNeed half = [](int, int, int* w, int* h) { *w = 32, *h = 32; };
  RaImagePtr fitted(RA_GetFileDibFitted(path.c_str(), true, half, nullptr, nullptr));
  RaImagePtr whole(RA_GetFileDib(path.c_str(), true));
  std::filesystem::remove(path);
  ASSERT_TRUE(fitted && whole);
  RaImagePtr reference(RA_DibResampleHighQuality(whole.get(), 32, 32));
  ASSERT_TRUE(reference);
  EXPECT_GE(Psnr(fitted.get(), PictureOf(reference.get(), 32, 32)), 36.0);
}

}  // namespace
