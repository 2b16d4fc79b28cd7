// Pictures keep their colours: a JPEG or PNG whose embedded ICC profile describes a
// colour space other than sRGB (a wide-gamut RGB, a grey with its own curve) loads with
// the colours a colour-managed viewer shows, in sRGB. The profiles are made here with
// lcms2's own constructors, the pictures stored in them from known sRGB colours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <lcms2.h>
#include <png.h>

#include "fixtures.h"
#include "rastera.h"

namespace {

using fixtures::Bytes;
using fixtures::Rgba;

Bytes Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  Bytes bytes;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  if (profile) cmsCloseProfile(profile);
  return bytes;
}

// An RGB profile of the given white, primaries and gamma; with a long copyright text, a
// profile larger than one JPEG marker holds, which then goes over several.
Bytes RgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma, bool large) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (profile && large) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", std::string(40000, 'x').c_str());
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
  }
  return Saved(profile);
}

// Wide-gamut RGB of 1998 primaries under D65 with gamma 563/256.
Bytes WideProfile(bool large) {
  return RgbProfile({0.3127, 0.3290, 1.0},
                    {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 563.0 / 256, large);
}

// A still wider one under D50 with gamma 1.8, whose blue and green lie outside what eyes see.
Bytes WidestProfile() {
  return RgbProfile({0.3457, 0.3585, 1.0},
                    {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8,
                    false);
}

// Grey stored linearly (gamma 1).
Bytes LinearGreyProfile() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  const Bytes profile = Saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  return profile;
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

// Colours from one colour space to another (an empty profile: sRGB) in 16-bit precision,
// rounded to 8 bits: how the profile stores a picture's sRGB colours, and what a
// colour-managed viewer shows of its stored levels.
Rgba Transformed(const Rgba& picture, const Bytes& fromProfile, const Bytes& toProfile, bool grey) {
  const auto open = [](const Bytes& profile) {
    return profile.empty() ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromMem(profile.data(),
                                                   static_cast<cmsUInt32Number>(profile.size()));
  };
  cmsHPROFILE from = open(fromProfile), to = open(toProfile);
  const bool greyIn = grey && !fromProfile.empty(), greyOut = grey && !toProfile.empty();
  // Grey levels are read from the red of each pixel.
  const cmsUInt32Number in =
      greyIn ? COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1) : TYPE_RGBA_8;
  cmsHTRANSFORM transform = cmsCreateTransform(from, in, to, greyOut ? TYPE_GRAY_16 : TYPE_RGB_16,
                                               INTENT_RELATIVE_COLORIMETRIC, 0);
  Rgba out = picture;
  EXPECT_TRUE(transform);
  for (size_t i = 0; transform && i < picture.pixels.size(); i += 4) {
    cmsUInt16Number levels[3] = {};
    cmsDoTransform(transform, &picture.pixels[i], levels, 1);
    for (int c = 0; c < 3; ++c)
      out.pixels[i + static_cast<size_t>(c)] =
          static_cast<uint8_t>(std::lround(levels[greyOut ? 0 : c] / 257.0));
  }
  if (transform) cmsDeleteTransform(transform);
  cmsCloseProfile(to);
  cmsCloseProfile(from);
  return out;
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

TEST(Colour, EmbeddedProfilesGiveTheColoursAViewerShows) {
  const Bytes wide = WideProfile(false), wideInMarkers = WideProfile(true);
  // More than the 65519 bytes one APP2 marker carries.
  ASSERT_GT(wideInMarkers.size(), 65519u);
  const Bytes cut(wide.begin(), wide.begin() + static_cast<long>(wide.size() / 2));
  const Case cases[] = {
      {"wide RGB JPEG", Format::Jpeg, false, wide, wide},
      {"wide RGB JPEG, profile over several markers", Format::Jpeg, false, wideInMarkers, wide},
      {"wide RGB PNG", Format::Png, false, wide, wide},
      {"widest RGB JPEG", Format::Jpeg, false, WidestProfile(), WidestProfile()},
      {"widest RGB PNG", Format::Png, false, WidestProfile(), WidestProfile()},
      {"linear grey JPEG", Format::Jpeg, true, LinearGreyProfile(), LinearGreyProfile()},
      {"linear grey PNG", Format::Png, true, LinearGreyProfile(), LinearGreyProfile()},
      {"grey profile on colours", Format::Jpeg, false, LinearGreyProfile(), {}},
      {"damaged profile", Format::Jpeg, false, cut, {}},
      // Converting would change nothing: the levels stay exactly as stored.
      {"sRGB profile", Format::Jpeg, false, Saved(cmsCreate_sRGBProfile()), {}},
  };
  const long before = RA_LiveImageCount();
  for (const Case& c : cases) {
    const Rgba srgb = Patches(c.grey);
    const bool converted = !c.colourSpace.empty();
    const Rgba stored = converted ? Transformed(srgb, {}, c.colourSpace, c.grey) : srgb;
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

// A picture fitted as it loads is converted after its resample, from far fewer pixels: it
// has the colours of the whole picture converted and then resampled, but for the
// filter's overshoot at hard edges between saturated patches, clipped in the profile's
// space instead of in sRGB (39 dB here; none where there is no such edge).
TEST(Colour, FittedPictureHasTheColoursOfTheWholeOne) {
  const Bytes wide = WideProfile(false);
  Rgba srgb{64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* c = Patches(false).At(x / 2, y / 2);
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
