// The box heads of every unit: which routine writes which stretch of which row, against
// a per-pixel reference of the whole walk, over random jobs and bands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "box_job.h"
#include "box_reference.h"
#include "box_units.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;
using test::UnitUnderTest;

constexpr std::size_t kCanary = 4;
constexpr unsigned char kFill = 0x3C;

struct Tables {
  std::vector<std::uint32_t> colEntries, rowEntries;
  std::vector<SrcOffset> colOffsets, rowOffsets;
};

// A whole job: source, tables, and a destination whose rows (upward in memory for a
// negative stride) are followed by a canary and a guard page.
class HeadFixture {
 public:
  HeadFixture(const UnitUnderTest& unit, int srcRows, int srcColumns, std::uint32_t dstWidth,
              std::uint32_t dstHeight, bool upward, std::mt19937& random)
      : unit_(unit), srcStride_(srcColumns * unit.srcBytes + random() % 4),
        src_((srcRows - 1) * srcStride_ + static_cast<std::size_t>(srcColumns) * unit.srcBytes),
        dstStride_(dstWidth * unit.dstBytes + random() % 4),
        dst_(dstHeight == 0 ? kCanary
                            : (dstHeight - 1) * dstStride_ + dstWidth * unit.dstBytes + kCanary) {
    for (std::size_t i = 0; i < src_.size(); ++i) src_[i] = static_cast<unsigned char>(random());
    dst_.fill(kFill);
    job_ = {};
    job_.src = src_.data();
    job_.dstWidth = dstWidth;
    job_.dstHeight = dstHeight;
    job_.srcStride = srcStride_;
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(dstStride_);
    job_.dst = dst_.data() + (upward && dstHeight > 0 ? (dstHeight - 1) * dstStride_ : 0);
    job_.dstStride = upward ? -stride : stride;
  }

  BoxJob& job() { return job_; }
  const unsigned char* src() const { return src_.data(); }
  std::size_t srcStride() const { return srcStride_; }

  void SetTables(Tables tables) {
    tables_ = std::move(tables);
    job_.colEntries = tables_.colEntries.data();
    job_.colOffsets = tables_.colOffsets.data();
    job_.rowEntries = tables_.rowEntries.data();
    job_.rowOffsets = tables_.rowOffsets.data();
  }

  // Runs the head and compares every destination byte, padding and canary included,
  // with the reference walk.
  void RunAndCheck() {
    std::vector<unsigned char> expected(dst_.data(), dst_.data() + dst_.size());
    const std::ptrdiff_t base = job_.dst - dst_.data();
    for (std::uint32_t y = 0; y < job_.dstHeight; ++y) {
      for (std::uint32_t x = 0; x < job_.dstWidth; ++x) {
        unsigned char* pixel = expected.data() + base + y * job_.dstStride + x * unit_.dstBytes;
        ExpectedPixel(y, x, pixel);
      }
    }
    unit_.head(job_);
    for (std::size_t i = 0; i < dst_.size(); ++i) {
      ASSERT_EQ(dst_[i], expected[i]) << "byte " << i << " (row start offset " << base << ")";
    }
  }

 private:
  // The reference walk for one pixel: every routine that writes it, in the head's order.
  void ExpectedPixel(std::uint32_t y, std::uint32_t x, unsigned char* pixel) const {
    const BoxJob& j = job_;
    const test::SourceView view{src_.data() + j.rowOffsets[y], srcStride_, unit_.srcBytes};
    const std::uint32_t row = j.rowEntries[y];
    const std::uint32_t column = j.colEntries[x];
    const std::size_t origin = j.colOffsets[x];
    const auto runAverager = [&] {
      if (j.maxStep <= 15) {
        if (row == 0 || row > 16) return;
        const auto stored = test::KernelPixel(unit_, view, origin, row, column);
        for (int b = 0; b < unit_.dstBytes; ++b) pixel[b] = stored[b];
      } else {
        // Bytes 0-2 only: byte 3 of a 4-byte pixel keeps its value.
        if (column == 0 || static_cast<std::int32_t>(row) <= 0) return;
        for (int c = 0; c < 3; ++c) {
          pixel[c] = test::MeanChannel(view, origin, row, column, c);
        }
      }
    };
    const auto blend = [&] {
      for (int c = 0; c < 3; ++c) {
        pixel[c] = test::EdgeChannel(view, origin, row, column, j.background, c);
      }
    };
    if (j.edgeBlend == 0) return runAverager();
    const bool middleRow = y >= j.topHeight && y < j.bottomStart;
    if (!middleRow) return blend();
    if (x < j.leftWidth) blend();
    if (x >= j.leftWidth && x - j.leftWidth < j.middleWidth) runAverager();
    if (x >= j.rightStart && x - j.rightStart < j.rightWidth) blend();
  }

  const UnitUnderTest& unit_;
  std::size_t srcStride_;
  GuardedBuffer src_;
  std::size_t dstStride_;
  GuardedBuffer dst_;
  BoxJob job_;
  Tables tables_;
};

// Random tables: plain sizes up to maxBox for cells that reach the run averager, edge
// weights on the edge cells of a blended job; every box inside the source.
Tables RandomTables(const BoxJob& job, int srcRows, int srcColumns, int srcBytes,
                    std::uint32_t maxBox, std::size_t srcStride, std::mt19937& random) {
  Tables t;
  const auto size = [&](std::uint32_t limit) { return random() % (std::min(maxBox, limit) + 1); };
  for (std::uint32_t x = 0; x < job.dstWidth; ++x) {
    const std::uint32_t width = size(srcColumns);
    const bool edge = job.edgeBlend != 0 && (x < job.leftWidth || x >= job.rightStart);
    t.colEntries.push_back(width | (edge ? (random() % 256) << 16 : 0));
    t.colOffsets.push_back((random() % (srcColumns - width + 1)) * srcBytes);
  }
  for (std::uint32_t y = 0; y < job.dstHeight; ++y) {
    const std::uint32_t height = size(srcRows);
    const bool edge = job.edgeBlend != 0 && (y < job.topHeight || y >= job.bottomStart);
    t.rowEntries.push_back(height | (edge ? (random() % 256) << 16 : 0));
    t.rowOffsets.push_back((random() % (srcRows - height + 1)) * srcStride);
  }
  return t;
}

class BoxHeadTest : public testing::TestWithParam<UnitUnderTest> {
 protected:
  const UnitUnderTest& unit() const { return GetParam(); }
};

TEST_P(BoxHeadTest, RandomJobsMatchTheReferenceWalk) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 160; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool kernels = trial % 2 == 0;
    const int srcRows = 20 + random() % 20, srcColumns = 20 + random() % 20;
    const std::uint32_t dstWidth = random() % 14, dstHeight = random() % 9;
    HeadFixture fixture(unit(), srcRows, srcColumns, dstWidth, dstHeight, trial % 3 == 0, random);
    BoxJob& job = fixture.job();
    job.maxStep = kernels ? 15 - random() % 14 : 16 + random() % 100;
    job.edgeBlend = (trial / 2) % 2 == 0 ? 0 : 1 + (trial % 5 == 0);
    for (unsigned char& b : job.background) b = static_cast<unsigned char>(random());
    // Bands: left <= rightStart <= width, top and bottom in any order within the height.
    job.leftWidth = random() % (dstWidth + 1);
    job.rightStart = job.leftWidth + random() % (dstWidth - job.leftWidth + 1);
    job.middleWidth = job.rightStart - job.leftWidth;
    job.rightWidth = dstWidth - job.rightStart;
    job.topHeight = random() % (dstHeight + 1);
    job.bottomStart = random() % (dstHeight + 1);
    fixture.SetTables(RandomTables(job, srcRows, srcColumns, unit().srcBytes, kernels ? 16 : 40,
                                   fixture.srcStride(), random));
    fixture.RunAndCheck();
  }
}

// Region overlaps are written once per region, the right region last.
TEST_P(BoxHeadTest, OverlappingRegionsAreWrittenInOrder) {
  std::mt19937 random(8);
  HeadFixture fixture(unit(), 20, 20, 6, 3, false, random);
  BoxJob& job = fixture.job();
  job.maxStep = 4;
  job.edgeBlend = 1;
  job.leftWidth = 6;
  job.rightStart = 5;  // the last column lies in the left and the right region
  job.middleWidth = 0;
  job.rightWidth = 1;
  job.topHeight = 0;
  job.bottomStart = 3;
  fixture.SetTables(RandomTables(job, 20, 20, unit().srcBytes, 4, fixture.srcStride(), random));
  fixture.RunAndCheck();
}

// maxStep 15 goes to the kernels, 16 to the plain averager: a flat 3 x 3 area of 100
// gives 99 on the kernels and 100 on the averager, and a zero-width column is a zero
// pixel on the kernels and keeps its bytes on the averager. Byte 3 of a 4-byte pixel is
// the kernels' (0xFF from a 24-bit source, the series' 99 from a 32-bit one) and is left
// alone by the averager.
TEST_P(BoxHeadTest, RoutingAtTheKernelBoundary) {
  const int srcBytes = unit().srcBytes, dstBytes = unit().dstBytes;
  for (const bool blended : {false, true}) {
    for (const std::int32_t maxStep : {15, 16}) {
      std::vector<unsigned char> src(9 * 3 * srcBytes, 100);
      const std::vector<std::uint32_t> colEntries{3, 0, 3};
      const std::vector<SrcOffset> colOffsets{0, SrcOffset(3) * srcBytes, SrcOffset(6) * srcBytes};
      const std::uint32_t rowEntry = 3;
      const SrcOffset rowOffset = 0;
      std::vector<unsigned char> dst(3 * dstBytes, kFill);
      BoxJob job{};
      job.dst = dst.data();
      job.src = src.data();
      job.colEntries = colEntries.data();
      job.colOffsets = colOffsets.data();
      job.rowEntries = &rowEntry;
      job.rowOffsets = &rowOffset;
      job.dstWidth = 3;
      job.dstHeight = 1;
      job.dstStride = 3 * dstBytes;
      job.maxStep = maxStep;
      job.srcStride = 9 * srcBytes;
      job.edgeBlend = blended ? 1 : 0;
      job.topHeight = 0;
      job.bottomStart = 1;
      job.leftWidth = 0;
      job.middleWidth = 3;
      job.rightStart = 3;
      job.rightWidth = 0;
      unit().head(job);
      const bool kernels = maxStep == 15;
      std::vector<unsigned char> flat(dstBytes, kernels ? 99 : 100);
      std::vector<unsigned char> empty(dstBytes, kernels ? 0 : kFill);
      if (dstBytes == 4 && !kernels) flat[3] = kFill;
      if (dstBytes == 4 && kernels && unit().byte3 == test::KernelByte3::kOpaque) flat[3] = 0xFF;
      std::vector<unsigned char> expected = flat;
      expected.insert(expected.end(), empty.begin(), empty.end());
      expected.insert(expected.end(), flat.begin(), flat.end());
      EXPECT_EQ(dst, expected) << "maxStep " << maxStep << (blended ? " blended" : "");
    }
  }
}

// A job without destination rows, or with rows of no columns, writes no byte, on the
// kernels and on the plain averager, with and without blended edges, although its tables
// and buffers are there to be used.
TEST_P(BoxHeadTest, NoRowsOrNoColumnsWriteNothing) {
  const int srcBytes = unit().srcBytes, dstBytes = unit().dstBytes;
  constexpr std::uint32_t kSide = 40, kCells = 5, kBox = 4;
  const std::vector<unsigned char> src(kSide * kSide * srcBytes, 100);
  const std::vector<std::uint32_t> entries(kCells, kBox);
  std::vector<SrcOffset> colOffsets, rowOffsets;
  for (std::uint32_t k = 0; k < kCells; ++k) {
    colOffsets.push_back(SrcOffset{k} * kBox * srcBytes);
    rowOffsets.push_back(SrcOffset{k} * kBox * kSide * srcBytes);
  }
  const std::pair<std::uint32_t, std::uint32_t> kSizes[] = {{kCells, 0}, {0, kCells}};
  for (const auto& [width, height] : kSizes) {
    for (const std::int32_t maxStep : {4, 20}) {
      for (const std::int32_t edgeBlend : {0, 1}) {
        std::vector<unsigned char> dst(kCells * kCells * dstBytes, kFill);
        BoxJob job{};
        job.dst = dst.data();
        job.src = src.data();
        job.colEntries = entries.data();
        job.colOffsets = colOffsets.data();
        job.rowEntries = entries.data();
        job.rowOffsets = rowOffsets.data();
        job.dstWidth = width;
        job.dstHeight = height;
        job.dstStride = static_cast<std::ptrdiff_t>(kCells) * dstBytes;
        job.maxStep = maxStep;
        job.srcStride = kSide * srcBytes;
        job.edgeBlend = edgeBlend;
        // Bands of one edge pixel on each side where the size leaves room for them.
        job.topHeight = height == 0 ? 0 : 1;
        job.bottomStart = height == 0 ? 0 : height - 1;
        job.leftWidth = width == 0 ? 0 : 1;
        job.rightStart = width == 0 ? 0 : width - 1;
        job.middleWidth = job.rightStart - job.leftWidth;
        job.rightWidth = width - job.rightStart;
        unit().head(job);
        EXPECT_EQ(dst, std::vector<unsigned char>(dst.size(), kFill))
            << width << " x " << height << ", maxStep " << maxStep << ", edgeBlend " << edgeBlend;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Units, BoxHeadTest, testing::ValuesIn(test::kUnitsUnderTest),
                         test::UnitName());

}  // namespace
}  // namespace viru
