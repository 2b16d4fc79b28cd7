/*
 * Checks how resize requests are vetted before any pixel work: which mode a request's sizes and
 * steps turn into, which pairs of format codes are served and what pair index they get, and,
 * through the library loaded the way a host loads it, that the exported entry point resizes and
 * returns 1, and that calls it cannot serve also return 1 but leave the destination untouched.
 */
#include "dispatch.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pixel_formats.h"
#include "viru.h"

namespace viru {
namespace {

// Builds a 24-bit to 24-bit request with null buffers and zero strides and origins; only the
// sizes, the steps and the mode vary, and the table below relies on mode selection looking at just
// these.
ResizeRequest Request(std::uint32_t srcW, std::uint32_t srcH, std::uint32_t dstW,
                      std::uint32_t dstH, double stepX, double stepY, int mode) {
  return {nullptr,      dstW, dstH,  0, ZM_FMT_RGB24, nullptr, srcW,   srcH, 0,
          ZM_FMT_RGB24, 0,    stepX, 0, stepY,        mode,    nullptr};
}

TEST(NormalisedMode, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    ResizeRequest request;
    int expected;
  };
  // Box modes need a step of at least 2 on both axes, so 1.999 in x or a NaN step drops them to
  // their bilinear mode. A side of 1 in the source or destination gives nearest even for the
  // unknown mode 42, which is otherwise passed through.
  const Case cases[] = {
      {"box below 2 in x", Request(8, 8, 4, 4, 1.999, 4.0, ZM_MODE_BOX), ZM_MODE_BILINEAR},
      {"box exactly 2", Request(8, 8, 4, 4, 2.0, 2.0, ZM_MODE_BOX), ZM_MODE_BOX},
      {"box bg below 2 in y", Request(8, 8, 4, 4, 4.0, 1.0, ZM_MODE_BOX_BG), ZM_MODE_BILINEAR_BG},
      {"box bg NaN step", Request(8, 8, 4, 4, nan, 4.0, ZM_MODE_BOX_BG), ZM_MODE_BILINEAR_BG},
      {"bilinear keeps small steps", Request(8, 8, 4, 4, 0.5, 0.5, ZM_MODE_BILINEAR),
       ZM_MODE_BILINEAR},
      {"fields unchanged", Request(8, 8, 4, 4, 3, 3, ZM_MODE_FIELDS), ZM_MODE_FIELDS},
      {"1-wide destination", Request(8, 8, 1, 4, 8, 2, ZM_MODE_BOX), ZM_MODE_NEAREST},
      {"1-high source", Request(8, 1, 4, 4, 2, 2, ZM_MODE_BILINEAR_BG), ZM_MODE_NEAREST},
      {"1 side with unknown mode", Request(8, 8, 4, 1, 2, 2, 42), ZM_MODE_NEAREST},
      {"unknown mode otherwise kept", Request(8, 8, 4, 4, 2, 2, 42), 42},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalisedMode(c.request), c.expected) << c.what;
}

TEST(ServesPair, GrayPairsOnlyWithItselfAndUnknownCodesHaveNone) {
  EXPECT_FALSE(ServesPair(ZM_FMT_GRAY8, ZM_FMT_RGB24));
  EXPECT_FALSE(ServesPair(ZM_FMT_RGB24, ZM_FMT_GRAY8));
  // None of these codes is served on either side, and none gets a colour pair index.
  for (int code : {0, 5, 101, 103}) {
    EXPECT_FALSE(ServesPair(code, ZM_FMT_RGB24));
    EXPECT_FALSE(ServesPair(ZM_FMT_RGB24, code));
    EXPECT_EQ(ColourPairOf(code, ZM_FMT_RGB24), -1);
  }
  EXPECT_TRUE(ServesPair(ZM_FMT_RGB24, ZM_FMT_RGB24));
}

TEST(ServesPair, EveryColourCodeIsItsFormatAndEveryPairOfThemHasADriver) {
  // Each colour format must survive the trip to its code and back, and the index of every ordered
  // pair taken from codes must match the one taken from formats.
  for (int f = 0; f < kColourFormatCount; ++f) {
    const auto format = static_cast<ColourFormat>(f);
    ColourFormat back{};
    ASSERT_TRUE(ColourFormatOfCode(CodeOf(format), back)) << f;
    EXPECT_EQ(back, format);
    for (int g = 0; g < kColourFormatCount; ++g) {
      const auto to = static_cast<ColourFormat>(g);
      EXPECT_TRUE(ServesPair(CodeOf(format), CodeOf(to))) << f << " to " << g;
      EXPECT_EQ(ColourPairOf(CodeOf(format), CodeOf(to)), PairIndexOf(format, to));
    }
  }
  // Gray has no colour format and no colour pair index, yet it is still served with itself.
  ColourFormat none{};
  EXPECT_FALSE(ColourFormatOfCode(ZM_FMT_GRAY8, none));
  EXPECT_EQ(ColourPairOf(ZM_FMT_GRAY8, ZM_FMT_GRAY8), -1);
  EXPECT_TRUE(ServesPair(ZM_FMT_GRAY8, ZM_FMT_GRAY8));
}

// The library as a host sees it: loaded with dlopen, the entry point under its C++ name
// (that it is the only export is checked against resample/exports.txt).
class ViruLibrary : public testing::Test {
 protected:
  using ResizeFn = int (*)(unsigned char*, unsigned long, unsigned long, long, int, unsigned char*,
                           unsigned long, unsigned long, unsigned long, int, double, double, double,
                           double, int, unsigned char*);
  void SetUp() override {
    // RTLD_NOW resolves every symbol when the library loads, so a missing dependency fails here
    // rather than at the first call.
    handle_ = dlopen(VIRU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    // The symbol is the mangled name of ZM_ResizeBuffer with exactly ResizeFn's parameter list; if
    // the signature changes, so does the name, and dlsym returns null.
    resize_ = reinterpret_cast<ResizeFn>(dlsym(handle_, "_Z15ZM_ResizeBufferPhmmliS_mmmiddddiS_"));
    ASSERT_NE(resize_, nullptr);
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  void* handle_ = nullptr;
  ResizeFn resize_ = nullptr;
};

TEST_F(ViruLibrary, ResizesAndReturnsOne) {
  unsigned char src[2 * 3] = {10, 20, 30, 40, 50, 60};
  unsigned char dst[2 * 3] = {};
  // A 2x1 picture at origin 0 and step 1 is the same size, so bilinear must reproduce the source;
  // stride 6 is two 3-byte pixels.
  EXPECT_EQ(resize_(dst, 2, 1, 6, ZM_FMT_RGB24, src, 2, 1, 6, ZM_FMT_RGB24, 0, 1, 0, 1,
                    ZM_MODE_BILINEAR, nullptr),
            1);
  EXPECT_EQ(std::vector<unsigned char>(dst, dst + 6), std::vector<unsigned char>(src, src + 6));
}

TEST_F(ViruLibrary, CallsThatCannotBeServedWriteNothingAndReturnOne) {
  unsigned char src[4 * 4 * 4] = {1, 2, 3};
  struct Case {
    const char* what;
    unsigned long dstW, dstH, srcW, srcH;
    int srcFormat, dstFormat;
  };
  // The widths, heights and strides are unsigned long here, so a width of 1ul << 32 can be passed,
  // which no 32-bit size can hold.
  const Case cases[] = {
      {"zero destination width", 0, 1, 4, 4, 3, 3},
      {"zero source height", 4, 4, 4, 0, 3, 3},
      {"gray to 24-bit", 4, 4, 4, 4, 1, 3},
      {"24-bit to gray", 4, 4, 4, 4, 3, 1},
      {"unknown source code", 4, 4, 4, 4, 5, 3},
      {"unknown destination code", 4, 4, 4, 4, 3, 103},
      {"width beyond 32 bits", 1ul << 32, 4, 4, 4, 3, 3},
  };
  for (const Case& c : cases) {
    // Stride 16 fits four 4-byte pixels; the 0xA5 fill lets the comparison below reveal any byte
    // that was written.
    std::vector<unsigned char> dst(4 * 4 * 4, 0xA5);
    EXPECT_EQ(resize_(dst.data(), c.dstW, c.dstH, 16, c.dstFormat, src, c.srcW, c.srcH, 16,
                      c.srcFormat, 0, 1, 0, 1, ZM_MODE_BILINEAR, nullptr),
              1)
        << c.what;
    EXPECT_EQ(dst, std::vector<unsigned char>(4 * 4 * 4, 0xA5)) << c.what;
  }
}

}  // namespace
}  // namespace viru
