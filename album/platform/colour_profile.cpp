// Conversion of embedded ICC profiles to sRGB through lcms2. Each transform has a
// context of its own whose error handler drops every message: a damaged profile only
// leaves the picture unconverted, and nothing is printed. Its memory comes from a budget
// in proportion to the profile: lcms allocates and clears a profile's tables at the size
// their headers declare before it reads them, so a profile of a few hundred bytes
// declaring a table of 255 x 255 x 255 entries would cost 100 MB (a CMYK one 512 MB).
#include "colour_profile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lcms2.h>
#include <lcms2_plugin.h>

namespace rastera {
namespace {

void DropError(cmsContext, cmsUInt32Number, const char*) {}

// The memory an lcms context may hold at once: the tables of any profile (two bytes an
// entry where the profile may store one) and a transform's own (tens of kilobytes to a
// few megabytes), far below what a forged table asks for.
constexpr size_t kBudgetBase = size_t{16} << 20;
constexpr size_t kBudgetPerProfileByte = 8;

// Each block starts with a header that keeps lcms's alignment: its size, and whether
// the budget counts it.
struct Header {
  size_t size;
  size_t counted;
};
static_assert(sizeof(Header) == 16);

size_t* BudgetOf(cmsContext context) {
  return static_cast<size_t*>(cmsGetContextUserData(context));
}

// The context being made has no user data yet: its own few allocations are not counted.
void* BudgetMalloc(cmsContext context, cmsUInt32Number size) {
  size_t* budget = BudgetOf(context);
  if (budget && size > *budget) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(Header) + size));
  if (!block) return nullptr;
  const Header header{size, budget ? size_t{1} : size_t{0}};
  std::memcpy(block, &header, sizeof header);
  if (budget) *budget -= size;
  return block + sizeof(Header);
}

Header HeaderOf(void* pointer) {
  Header header{};
  std::memcpy(&header, static_cast<uint8_t*>(pointer) - sizeof(Header), sizeof header);
  return header;
}

void BudgetFree(cmsContext context, void* pointer) {
  if (!pointer) return;
  const Header header = HeaderOf(pointer);
  size_t* budget = BudgetOf(context);
  if (budget && header.counted) *budget += header.size;
  std::free(static_cast<uint8_t*>(pointer) - sizeof(Header));
}

void* BudgetRealloc(cmsContext context, void* pointer, cmsUInt32Number size) {
  void* fresh = BudgetMalloc(context, size);
  if (!fresh || !pointer) return fresh;
  const size_t old = HeaderOf(pointer).size;
  std::memcpy(fresh, pointer, old < size ? old : size);
  BudgetFree(context, pointer);
  return fresh;
}

cmsPluginMemHandler budgetedMemory{{cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
                                   BudgetMalloc,
                                   BudgetFree,
                                   BudgetRealloc,
                                   nullptr,
                                   nullptr,
                                   nullptr};

// Grey levels read from the first of three equal bytes.
constexpr cmsUInt32Number kGreyInBgr =
    COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(2) | BYTES_SH(1);

struct Layout {
  cmsColorSpaceSignature space;
  cmsUInt32Number format;
  size_t bytes;
};

Layout LayoutOf(ProfiledPixels pixels) {
  switch (pixels) {
    case ProfiledPixels::kRgb: return {cmsSigRgbData, TYPE_BGR_8, 3};
    case ProfiledPixels::kGrey: return {cmsSigGrayData, kGreyInBgr, 3};
    case ProfiledPixels::kCmyk: return {cmsSigCmykData, TYPE_CMYK_8, 4};
    case ProfiledPixels::kCmykInverted: return {cmsSigCmykData, TYPE_CMYK_8_REV, 4};
  }
  return {cmsSigRgbData, TYPE_BGR_8, 3};
}

// True when the transform moves no colour of a coarse grid by more than one level: the
// profile describes sRGB (cameras and editors embed it), converting would only cost time.
bool ChangesNothing(cmsHTRANSFORM transform, ProfiledPixels pixels) {
  std::vector<uint8_t> in, out;
  for (int b = 0; b <= 256; b += 32)
    for (int g = 0; g <= 256; g += 32)
      for (int r = 0; r <= 256; r += 32) {
        const auto level = [](int v) { return static_cast<uint8_t>(v > 255 ? 255 : v); };
        const uint8_t grey = level(g);
        if (pixels == ProfiledPixels::kGrey) in.insert(in.end(), {grey, grey, grey});
        else in.insert(in.end(), {level(b), level(g), level(r)});
      }
  out.resize(in.size());
  cmsDoTransform(transform, in.data(), out.data(), static_cast<cmsUInt32Number>(in.size() / 3));
  for (size_t i = 0; i < in.size(); ++i)
    if (std::abs(in[i] - out[i]) > 1) return false;
  return true;
}

}  // namespace

SrgbTransform::SrgbTransform(const uint8_t* profile, size_t size, ProfiledPixels pixels) {
  if (!profile || size == 0 || size > UINT32_MAX) return;
  budget_ = size < (SIZE_MAX - kBudgetBase) / kBudgetPerProfileByte
                ? kBudgetBase + size * kBudgetPerProfileByte
                : SIZE_MAX;
  cmsContext context = cmsCreateContext(&budgetedMemory, &budget_);
  if (!context) return;
  context_ = context;
  cmsSetLogErrorHandlerTHR(context, DropError);
  const Layout layout = LayoutOf(pixels);
  cmsHPROFILE from = cmsOpenProfileFromMemTHR(context, profile, static_cast<cmsUInt32Number>(size));
  if (!from) return;
  cmsHPROFILE to = cmsCreate_sRGBProfileTHR(context);
  if (to && cmsGetColorSpace(from) == layout.space &&
      (cmsGetDeviceClass(from) == cmsSigInputClass ||
       cmsGetDeviceClass(from) == cmsSigDisplayClass ||
       cmsGetDeviceClass(from) == cmsSigOutputClass ||
       cmsGetDeviceClass(from) == cmsSigColorSpaceClass)) {
    // The check runs on a transform that is quick to make; the one that converts a whole
    // picture is optimised (tables precomputed), which takes longer to make.
    cmsHTRANSFORM check = nullptr;
    if (layout.bytes == 3)
      check = cmsCreateTransformTHR(context, from, layout.format, to, TYPE_BGR_8,
                                    INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    if (layout.bytes != 3 || (check && !ChangesNothing(check, pixels)))
      transform_ = cmsCreateTransformTHR(context, from, layout.format, to, TYPE_BGR_8,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    if (check) cmsDeleteTransform(check);
    inputBytes_ = layout.bytes;
  }
  if (to) cmsCloseProfile(to);
  cmsCloseProfile(from);
}

SrgbTransform::~SrgbTransform() {
  if (transform_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
  if (context_) cmsDeleteContext(static_cast<cmsContext>(context_));
}

void SrgbTransform::Convert(const uint8_t* from, uint8_t* to, size_t count) const {
  if (!transform_) return;
  // lcms counts pixels in 32 bits.
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t done = 0; done < count; done += kChunk) {
    const size_t n = count - done < kChunk ? count - done : kChunk;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), from + done * inputBytes_, to + done * 3,
                   static_cast<cmsUInt32Number>(n));
  }
}

void IntoSrgb(const Decoded& decoded, RaImage& image) {
  if (!decoded.profile.empty())
    SrgbTransform(decoded.profile.data(), decoded.profile.size(), decoded.pixels)
        .ConvertImage(image);
}

void SrgbTransform::ConvertImage(RaImage& image) const {
  if (!transform_ || inputBytes_ != 3) return;
  // Row by row through a row of its own, so that no pixel is read after it was written.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* pixels = image.At(0, y);
    Convert(pixels, row.data(), static_cast<size_t>(image.width));
    std::memcpy(pixels, row.data(), row.size());
  }
}

}  // namespace rastera
