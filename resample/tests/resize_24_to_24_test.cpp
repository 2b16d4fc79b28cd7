// Resize24To24's own cases: rows copied whole, fields of an odd height, a null background,
// modes without tables and tables that cannot be allocated. Calls are checked against the
// per-pixel model that every colour pair shares (the random geometries of 24 to 24 run
// with the other pairs in resize_pairs_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <vector>

#include "dispatch.h"
#include "support/model_check.h"
#include "support/pair_model.h"
#include "viru.h"

namespace viru {
namespace {

using test::kCanary;

TEST(Resize24To24, NearestWithEqualWidthsCopiesWholeRowsWhateverTheOrigin) {
  std::mt19937 rng(7);
  const test::PairGeometry g{ZM_FMT_RGB24, ZM_FMT_RGB24,    6,    4, 6, 3, 18, 18, 5.0, 0.5, 0.0,
                             1.0,          ZM_MODE_NEAREST, false};
  test::CheckAgainstModel(g, rng);
}

TEST(Resize24To24, BackgroundModeWithNullBackgroundFadesToBlack) {
  const unsigned char src[2 * 2 * 3] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
  unsigned char dst[8 * 8 * 3];
  std::fill(std::begin(dst), std::end(dst), kCanary);
  ResizeDispatch({dst, 8, 8, 24, ZM_FMT_RGB24, src, 2, 2, 6, ZM_FMT_RGB24, -3.0, 1.0, -3.0, 1.0,
                  ZM_MODE_BILINEAR_BG, nullptr});
  EXPECT_EQ(dst[0], 0);  // far outside: the background itself
  EXPECT_EQ(dst[1], 0);
  EXPECT_EQ(dst[2], 0);
}

TEST(Resize24To24, FieldsWithOddHeightDrawTheLastRowFromItsOwnPair) {
  std::mt19937 rng(11);
  const test::PairGeometry g{ZM_FMT_RGB24, ZM_FMT_RGB24,   5,    8, 5, 5, 15, 15, 0.0, 1.0, 0.0,
                             1.5,          ZM_MODE_FIELDS, false};
  test::CheckAgainstModel(g, rng);
}

TEST(Resize24To24, ModesWithoutTablesWriteNothing) {
  const unsigned char src[3 * 3 * 3] = {};
  for (int mode : {-1, 7, 1000}) {
    std::vector<unsigned char> dst(4 * 4 * 3, kCanary);
    ResizeDispatch({dst.data(), 4, 4, 12, ZM_FMT_RGB24, src, 3, 3, 9, ZM_FMT_RGB24, 0, 0.7, 0, 0.7,
                    mode, nullptr});
    EXPECT_EQ(dst, std::vector<unsigned char>(4 * 4 * 3, kCanary)) << "mode " << mode;
  }
}

}  // namespace
}  // namespace viru

namespace viru {
namespace {

// gcc tells of AddressSanitizer by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VIRU_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIRU_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VIRU_TEST_ADDRESS_SANITIZER
#define VIRU_TEST_ADDRESS_SANITIZER 0
#endif

bool OvercommitRefusesHugeBlocks() {
  std::ifstream mode("/proc/sys/vm/overcommit_memory");
  int value = -1;
  return (mode >> value) && value != 1;
}

// Tables for a 2^32 - 1 square destination need about 100 GB: the allocation fails and
// the destination stays untouched. (ASan would abort on the failed allocation instead
// of returning null, and an always-overcommitting kernel would grant it.)
TEST(Resize24To24, TablesThatCannotBeAllocatedLeaveTheDestinationUntouched) {
#if VIRU_TEST_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer's allocator aborts on failure";
#endif
  if (!OvercommitRefusesHugeBlocks()) GTEST_SKIP() << "this kernel grants any allocation";
  const unsigned char src[2 * 2 * 3] = {};
  unsigned char dst[16];
  std::fill(std::begin(dst), std::end(dst), kCanary);
  ResizeDispatch({dst, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, ZM_FMT_RGB24, src, 2, 2, 6, ZM_FMT_RGB24, 0, 1,
                  0, 1, ZM_MODE_BILINEAR, nullptr});
  EXPECT_EQ(std::count(std::begin(dst), std::end(dst), kCanary), 16);
}

}  // namespace
}  // namespace viru
