// ICC profiles for the tests, made with lcms2's own constructors, and colours converted
// between them as a colour-managed viewer converts them.
#include <cmath>
#include <cstring>
#include <string>

#include <lcms2.h>

#include "fixtures.h"

namespace fixtures {
namespace {

// Turns a profile into bytes and closes it, so callers hand it over and must not close it again. A
// null profile gives empty bytes, and so does a failed size query.
Bytes Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  Bytes bytes;
  // The first call, with no buffer, only asks for the size. The second call writes into the buffer
  // once it has been sized.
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
  // All three channels point at this one curve, so it is freed once, after the profile has been
  // built.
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
  // D65 white point, the three primaries, and a gamma of 563/256, about 2.199.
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

namespace {

// CMYK inks to Lab: each ink takes away its colour, the darker share of it following a
// curve of 1.6, through sRGB.
cmsInt32Number SampleInks(const cmsUInt16Number in[], cmsUInt16Number out[], void* toLab) {
  // k is the share left after black. Each colour is ((1 - ink) * k)^1.6. For example, no black and
  // a half ink give 0.5^1.6, about 0.33, of that colour.
  const double k = 1 - in[3] / 65535.0;
  double rgb[3];
  for (int c = 0; c < 3; ++c) rgb[c] = std::pow((1 - in[c] / 65535.0) * k, 1.6);
  cmsCIELab lab{};
  cmsDoTransform(static_cast<cmsHTRANSFORM>(toLab), rgb, &lab, 1);
  // The Lab result is encoded as 16-bit values, the form the table's nodes hold.
  cmsFloat2LabEncoded(out, &lab);
  return TRUE;
}

}  // namespace

Bytes CmykProfile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab =
      cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
  // Nine grid points on each of the four ink axes make 9^4 = 6561 nodes, each with three Lab
  // outputs.
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  // The sampler is called once for every node. toLab goes through as its cargo, so the transform
  // must live until this returns.
  cmsStageSampleCLut16bit(table, SampleInks, toLab, 0);
  // The form the profile's table is stored in has curves before and after it.
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  cmsPipelineInsertStage(pipeline, cmsAT_END, table);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return Saved(profile);
}

Bytes ProfileWithForgedTable() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigDisplayClass);
  cmsSetColorSpace(profile, cmsSigRgbData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  // The real table is tiny: 2 points a dimension, 3 in and 3 out, 8 nodes.
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 3, nullptr));
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsPipelineFree(pipeline);
  Bytes bytes = Saved(profile);
  // The table's grid (16 bytes, one a dimension) lies at the offset that the tag's header
  // gives at its byte 24, from the tag's start.
  for (size_t at = 0; at + 28 <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], "mAB ", 4) != 0) continue;
    const size_t table = at + ((size_t{bytes[at + 24]} << 24) | (size_t{bytes[at + 25]} << 16) |
                               (size_t{bytes[at + 26]} << 8) | bytes[at + 27]);
    // The first three dimension bytes become 255, declaring 255^3 nodes times 3 channels times 2
    // bytes, about 99.5 MB, while the data still holds 8 nodes. Only the first "mAB " tag is
    // changed. If the offset points past the end, the profile stays as saved.
    if (table + 3 <= bytes.size()) bytes[table] = bytes[table + 1] = bytes[table + 2] = 255;
    break;
  }
  return bytes;
}

Rgba Transformed(const Rgba& picture, const Bytes& fromProfile, const Bytes& toProfile, bool grey) {
  const auto open = [](const Bytes& profile) {
    return profile.empty() ? cmsCreate_sRGBProfile()
                           : cmsOpenProfileFromMem(profile.data(),
                                                   static_cast<cmsUInt32Number>(profile.size()));
  };
  cmsHPROFILE from = open(fromProfile), to = open(toProfile);
  // An empty profile opens as sRGB, so grey applies only to a profile that was actually given.
  const bool greyIn = grey && !fromProfile.empty(), greyOut = grey && !toProfile.empty();
  // Grey levels are read from the red of each pixel, inks from all four bytes.
  cmsUInt32Number in = TYPE_RGBA_8;
  // One grey byte followed by three extra bytes lets each 4-byte pixel be read through its red
  // byte.
  if (greyIn) in = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(1);
  // A CMYK source replaces the grey or RGBA input layout, reading all four bytes as inverted inks.
  if (from && cmsGetColorSpace(from) == cmsSigCmykData) in = TYPE_CMYK_8_REV;
  cmsHTRANSFORM transform =
      from && to ? cmsCreateTransform(from, in, to, greyOut ? TYPE_GRAY_16 : TYPE_RGB_16,
                                      INTENT_RELATIVE_COLORIMETRIC, 0)
                 : nullptr;
  Rgba out = picture;
  for (size_t i = 0; transform && i < picture.pixels.size(); i += 4) {
    // Grey output fills only levels[0]. That one value is copied to all three channels below.
    cmsUInt16Number levels[3] = {};
    cmsDoTransform(transform, &picture.pixels[i], levels, 1);
    for (int c = 0; c < 3; ++c)
      out.pixels[i + static_cast<size_t>(c)] =
          static_cast<uint8_t>(std::lround(levels[greyOut ? 0 : c] / 257.0));
  }
  if (transform) cmsDeleteTransform(transform);
  if (to) cmsCloseProfile(to);
  if (from) cmsCloseProfile(from);
  // Alpha is never written in the loop, so out keeps each pixel's alpha from the picture when the
  // transform succeeds.
  if (!transform) out.pixels.clear();  // a failure the caller sees
  return out;
}

}  // namespace fixtures
