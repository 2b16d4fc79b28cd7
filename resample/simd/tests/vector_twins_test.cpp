// The twins the drivers run: for every colour pair's driver, every row kernel it names
// (each band and region of both paths, the nearest gather, the end rows' right region,
// the interior shortcuts), its row converter and the identity path's vertical blend, the
// twin that each vector target's table holds for the kernel's pair and kind exists and
// writes the bytes of the portable kernel. The twin is looked up by pair and kind, so two
// kernels that the linker folds into one address still get their own pairs' twins; this
// test would catch a table row that names the wrong pair or kind, and a missing entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "guarded_buffer.h"
#include "pair_driver.h"
#include "pixel_formats.h"
#include "row_kernel_kind.h"
#include "vector_kernels.h"
#include "vector_test_support.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::GuardSide;

const char* const kPairNames[kColourPairCount] = {
    "24To24",  "24To32",  "24To565",  "24To555",  "32To24",  "32To32",  "32To565",  "32To555",
    "565To24", "565To32", "565To565", "565To555", "555To24", "555To32", "555To565", "555To555",
};

// Every kernel a driver names, with where it stands.
struct NamedKernel {
  std::string place;
  RowKernelRef kernel;
};
std::vector<NamedKernel> KernelsOfDriver(const PairDriver& driver) {
  std::vector<NamedKernel> kernels;
  const auto add = [&](const std::string& place, const RowKernelRef& kernel) {
    if (kernel) kernels.push_back({place, kernel});
  };
  add("gather", driver.gather);
  add("endRowsRight", driver.endRowsRight);
  if (driver.shortcuts != nullptr) add("shortcut", driver.shortcuts->horizontal);
  const struct {
    const char* name;
    const PathKernels& path;
  } paths[] = {{"clamp", driver.clamp}, {"background", driver.background}};
  for (const auto& path : paths) {
    const struct {
      const char* name;
      const BandKernels& band;
    } bands[] = {
        {"top", path.path.top}, {"middle", path.path.middle}, {"bottom", path.path.bottom}};
    for (const auto& band : bands) {
      const std::string prefix = std::string(path.name) + "." + band.name + ".";
      add(prefix + "left", band.band.left);
      add(prefix + "centre", band.band.centre);
      add(prefix + "right", band.band.right);
    }
  }
  return kernels;
}

// One run of `count` pixels by the portable kernel and by `twin` on the same random
// source rows, columns and weights (one weight in every byte, as the axis tables write
// them); each destination against a guard page at its end.
void ExpectSameRun(const PairDriver& driver, RowKernelFn scalar, RowKernelFn twin,
                   std::uint32_t count, std::mt19937& rng, const std::string& what) {
  const std::uint32_t srcBytes = driver.srcBytes(), dstBytes = driver.dstBytes();
  const std::uint32_t srcWidth = count + 2;
  const std::size_t stride = std::size_t{srcWidth} * srcBytes + rng() % 4;
  GuardedBuffer src(stride + std::size_t{srcWidth} * srcBytes, GuardSide::kBack);
  test::FillRandom(src.data(), src.size(), rng);
  std::vector<SrcOffset> offsets(count);
  std::vector<std::uint32_t> entries(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    offsets[i] = SrcOffset{rng() % (srcWidth - 1)} * srcBytes;
    entries[i] = (rng() % 256) * 0x01010101u;
  }
  const std::uint32_t rowEntry = (rng() % 256) * 0x01010101u;
  const unsigned char background[4] = {static_cast<unsigned char>(rng()),
                                       static_cast<unsigned char>(rng()),
                                       static_cast<unsigned char>(rng()), 0x6F};
  const std::size_t bytes = std::size_t{count} * dstBytes;
  GuardedBuffer expected(bytes, GuardSide::kBack), actual(bytes, GuardSide::kBack);
  scalar(expected.data(), src.data(), background, offsets.data(), entries.data(), stride, rowEntry,
         count);
  twin(actual.data(), src.data(), background, offsets.data(), entries.data(), stride, rowEntry,
       count);
  ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), bytes)) << what << ", count " << count;
}

class VectorTwinsTest : public testing::TestWithParam<std::tuple<simd::Target, int>> {};

TEST_P(VectorTwinsTest, EveryKernelOfThePairHasItsOwnTwin) {
  const auto [target, pair] = GetParam();
  const PairDriver& driver = ColourPairDriver(pair);
  ASSERT_EQ(driver.pair(), pair);
  const simd::VectorKernels& table = simd::KernelsOf(target);
  const test::TargetCap cap(target);
  std::mt19937 rng(static_cast<unsigned>(pair) * 31 + 7);
  for (const NamedKernel& named : KernelsOfDriver(driver)) {
    const std::string what =
        std::string(simd::TargetName(target)) + " " + kPairNames[pair] + " " + named.place;
    // A kernel belongs to the pair whose driver names it; the word copy is the same for
    // every 16-bit pair.
    if (named.kernel.kind != RowKernelKind::kCopyWords) {
      EXPECT_EQ(named.kernel.pair, pair) << what;
    }
    const RowKernelFn twin = simd::TwinOf(table, named.kernel.kind, named.kernel.pair);
    ASSERT_NE(twin, nullptr) << what << ": no twin in the table";
    EXPECT_EQ(simd::FasterRowKernel(simd::ChosenKernels(), named.kernel), twin) << what;
    for (std::uint32_t count : {1u, 2u, 3u, 5u, 8u, 9u, 16u, 17u, 31u, 64u}) {
      ExpectSameRun(driver, named.kernel.scalar, twin, count, rng, what);
    }
  }
  // The converter of equal widths: a twin for every pair of two formats; equal formats
  // copy their rows.
  const simd::RowConverterFn converter =
      simd::FasterRowConverter(simd::ChosenKernels(), pair, driver.equalWidthRow);
  if (driver.src == driver.dst) {
    EXPECT_EQ(converter, driver.equalWidthRow);
  } else {
    ASSERT_NE(table.convertRow[pair], nullptr) << kPairNames[pair];
    EXPECT_EQ(converter, table.convertRow[pair]);
    for (std::uint32_t count : {1u, 7u, 16u, 33u}) {
      GuardedBuffer src(std::size_t{count} * driver.srcBytes(), GuardSide::kBack);
      test::FillRandom(src.data(), src.size(), rng);
      const std::size_t bytes = std::size_t{count} * driver.dstBytes();
      GuardedBuffer expected(bytes, GuardSide::kBack), actual(bytes, GuardSide::kBack);
      driver.equalWidthRow(expected.data(), src.data(), count);
      converter(actual.data(), src.data(), count);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), bytes)) << kPairNames[pair];
    }
  }
  if (driver.shortcuts != nullptr) {
    const simd::RowVertDirectFn vertical =
        simd::FasterRowVertDirect(simd::ChosenKernels(), pair, driver.shortcuts->vertical);
    ASSERT_NE(vertical, driver.shortcuts->vertical) << kPairNames[pair] << ": no twin";
    for (std::uint32_t count : {1u, 5u, 16u, 33u}) {
      const std::size_t stride = std::size_t{count} * driver.srcBytes() + 1;
      GuardedBuffer src(stride + std::size_t{count} * driver.srcBytes(), GuardSide::kBack);
      test::FillRandom(src.data(), src.size(), rng);
      const std::size_t bytes = std::size_t{count} * driver.dstBytes();
      GuardedBuffer expected(bytes, GuardSide::kBack), actual(bytes, GuardSide::kBack);
      const std::uint32_t rowEntry = (rng() % 256) * 0x01010101u;
      driver.shortcuts->vertical(expected.data(), src.data(), nullptr, stride, rowEntry, count);
      vertical(actual.data(), src.data(), nullptr, stride, rowEntry, count);
      ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), bytes)) << kPairNames[pair];
    }
  }
}

std::vector<std::tuple<simd::Target, int>> TwinCases() {
  std::vector<std::tuple<simd::Target, int>> cases;
  for (simd::Target target : test::VectorTargets()) {
    for (int pair = 0; pair < kColourPairCount; ++pair) cases.emplace_back(target, pair);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, VectorTwinsTest, testing::ValuesIn(TwinCases()),
                         [](const testing::TestParamInfo<std::tuple<simd::Target, int>>& info) {
                           return std::string(simd::TargetName(std::get<0>(info.param))) + "_" +
                                  kPairNames[std::get<1>(info.param)];
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorTwinsTest);

// With the scalar target chosen every lookup gives back the portable function.
TEST(VectorTwins, ScalarTargetKeepsThePortableKernels) {
  const test::TargetCap cap(simd::Target::kScalar);
  for (int pair = 0; pair < kColourPairCount; ++pair) {
    const PairDriver& driver = ColourPairDriver(pair);
    for (const NamedKernel& named : KernelsOfDriver(driver)) {
      EXPECT_EQ(simd::FasterRowKernel(simd::ChosenKernels(), named.kernel), named.kernel.scalar)
          << kPairNames[pair] << " " << named.place;
    }
    EXPECT_EQ(simd::FasterRowConverter(simd::ChosenKernels(), pair, driver.equalWidthRow),
              driver.equalWidthRow);
  }
}

}  // namespace
}  // namespace viru
