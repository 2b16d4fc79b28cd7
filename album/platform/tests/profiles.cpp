// ICC profiles for the tests, made with lcms2's own constructors, and colours converted
// between them as a colour-managed viewer converts them.
#include <cmath>
#include <string>

#include <lcms2.h>

#include "fixtures.h"

namespace fixtures {
namespace {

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

}  // namespace

Bytes RgbProfile(Chromaticity white, const std::array<Chromaticity, 3>& primaries, double gamma,
                 bool large) {
  const cmsCIExyY whitePoint{white.x, white.y, 1.0};
  const cmsCIExyYTRIPLE colorants{{primaries[0].x, primaries[0].y, 1.0},
                                  {primaries[1].x, primaries[1].y, 1.0},
                                  {primaries[2].x, primaries[2].y, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&whitePoint, &colorants, curves);
  cmsFreeToneCurve(curve);
  if (profile && large) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", std::string(40000, 'x').c_str());
    cmsWriteTag(profile, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
  }
  return Saved(profile);
}

Bytes WideRgbProfile(bool large) {
  return RgbProfile({0.3127, 0.3290}, {{{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}}, 563.0 / 256,
                    large);
}

Bytes GreyProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  const Bytes profile = Saved(cmsCreateGrayProfile(cmsD50_xyY(), curve));
  cmsFreeToneCurve(curve);
  return profile;
}

Bytes SrgbProfile() { return Saved(cmsCreate_sRGBProfile()); }

Rgba Transformed(const Rgba& picture, const Bytes& fromProfile, const Bytes& toProfile,
                 bool grey) {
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
  cmsHTRANSFORM transform =
      from && to ? cmsCreateTransform(from, in, to, greyOut ? TYPE_GRAY_16 : TYPE_RGB_16,
                                      INTENT_RELATIVE_COLORIMETRIC, 0)
                 : nullptr;
  Rgba out = picture;
  for (size_t i = 0; transform && i < picture.pixels.size(); i += 4) {
    cmsUInt16Number levels[3] = {};
    cmsDoTransform(transform, &picture.pixels[i], levels, 1);
    for (int c = 0; c < 3; ++c)
      out.pixels[i + static_cast<size_t>(c)] =
          static_cast<uint8_t>(std::lround(levels[greyOut ? 0 : c] / 257.0));
  }
  if (transform) cmsDeleteTransform(transform);
  if (to) cmsCloseProfile(to);
  if (from) cmsCloseProfile(from);
  if (!transform) out.pixels.clear();  // a failure the caller sees
  return out;
}

}  // namespace fixtures
