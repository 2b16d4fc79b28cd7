// The 24-bit box head: which routine writes which stretch of which row, against a
// per-pixel reference of the whole walk, over random jobs and bands.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "box_job.h"
#include "box_reference.h"
#include "guarded_buffer.h"

namespace viru {
namespace {

using test::GuardedBuffer;

constexpr int kPixel = 3;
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
  HeadFixture(int srcRows, int srcColumns, std::uint32_t dstWidth, std::uint32_t dstHeight,
              bool upward, std::mt19937& random)
      : srcStride_(srcColumns * kPixel + random() % 4),
        src_((srcRows - 1) * srcStride_ + static_cast<std::size_t>(srcColumns) * kPixel),
        dstStride_(dstWidth * kPixel + random() % 4),
        dst_(dstHeight == 0 ? kCanary
                            : (dstHeight - 1) * dstStride_ + dstWidth * kPixel + kCanary) {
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

  BoxResizeJob& job() { return job_; }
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
        unsigned char* pixel = expected.data() + base + y * job_.dstStride + x * kPixel;
        ExpectedPixel(y, x, pixel);
      }
    }
    BoxResize24To24(job_);
    for (std::size_t i = 0; i < dst_.size(); ++i) {
      ASSERT_EQ(dst_[i], expected[i]) << "byte " << i << " (row start offset " << base << ")";
    }
  }

 private:
  // The reference walk for one pixel: every routine that writes it, in the head's order.
  void ExpectedPixel(std::uint32_t y, std::uint32_t x, unsigned char* pixel) const {
    const BoxResizeJob& j = job_;
    const test::SourceView view{src_.data() + j.rowOffsets[y], srcStride_, kPixel};
    const std::uint32_t row = j.rowEntries[y];
    const std::uint32_t column = j.colEntries[x];
    const std::size_t origin = j.colOffsets[x];
    const auto runAverager = [&] {
      if (j.maxStep <= 15) {
        if (row == 0 || row > 16) return;
        for (int c = 0; c < kPixel; ++c) {
          pixel[c] = test::KernelChannel(view, origin, row, column, c);
        }
      } else {
        if (column == 0 || static_cast<std::int32_t>(row) <= 0) return;
        for (int c = 0; c < kPixel; ++c) {
          pixel[c] = test::MeanChannel(view, origin, row, column, c);
        }
      }
    };
    const auto blend = [&] {
      for (int c = 0; c < kPixel; ++c) {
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

  std::size_t srcStride_;
  GuardedBuffer src_;
  std::size_t dstStride_;
  GuardedBuffer dst_;
  BoxResizeJob job_;
  Tables tables_;
};

// Random tables: plain sizes up to maxBox for cells that reach the run averager, edge
// weights on the edge cells of a blended job; every box inside the source.
Tables RandomTables(const BoxResizeJob& job, int srcRows, int srcColumns, std::uint32_t maxBox,
                    std::size_t srcStride, std::mt19937& random) {
  Tables t;
  const auto size = [&](std::uint32_t limit) { return random() % (std::min(maxBox, limit) + 1); };
  for (std::uint32_t x = 0; x < job.dstWidth; ++x) {
    const std::uint32_t width = size(srcColumns);
    const bool edge = job.edgeBlend != 0 && (x < job.leftWidth || x >= job.rightStart);
    t.colEntries.push_back(width | (edge ? (random() % 256) << 16 : 0));
    t.colOffsets.push_back((random() % (srcColumns - width + 1)) * kPixel);
  }
  for (std::uint32_t y = 0; y < job.dstHeight; ++y) {
    const std::uint32_t height = size(srcRows);
    const bool edge = job.edgeBlend != 0 && (y < job.topHeight || y >= job.bottomStart);
    t.rowEntries.push_back(height | (edge ? (random() % 256) << 16 : 0));
    t.rowOffsets.push_back((random() % (srcRows - height + 1)) * srcStride);
  }
  return t;
}

TEST(BoxResize24To24, RandomJobsMatchTheReferenceWalk) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 160; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool kernels = trial % 2 == 0;
    const int srcRows = 20 + random() % 20, srcColumns = 20 + random() % 20;
    const std::uint32_t dstWidth = random() % 14, dstHeight = random() % 9;
    HeadFixture fixture(srcRows, srcColumns, dstWidth, dstHeight, trial % 3 == 0, random);
    BoxResizeJob& job = fixture.job();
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
    fixture.SetTables(RandomTables(job, srcRows, srcColumns, kernels ? 16 : 40,
                                   fixture.srcStride(), random));
    fixture.RunAndCheck();
  }
}

// Region overlaps are written once per region, the right region last.
TEST(BoxResize24To24, OverlappingRegionsAreWrittenInOrder) {
  std::mt19937 random(8);
  HeadFixture fixture(20, 20, 6, 3, false, random);
  BoxResizeJob& job = fixture.job();
  job.maxStep = 4;
  job.edgeBlend = 1;
  job.leftWidth = 6;
  job.rightStart = 5;  // the last column lies in the left and the right region
  job.middleWidth = 0;
  job.rightWidth = 1;
  job.topHeight = 0;
  job.bottomStart = 3;
  fixture.SetTables(RandomTables(job, 20, 20, 4, fixture.srcStride(), random));
  fixture.RunAndCheck();
}

// maxStep 15 goes to the kernels, 16 to the plain averager: a flat 3 x 3 area of 100
// gives 99 on the kernels and 100 on the averager, and a zero-width column turns black
// on the kernels and keeps its bytes on the averager.
TEST(BoxResize24To24, RoutingAtTheKernelBoundary) {
  for (const bool blended : {false, true}) {
    for (const std::int32_t maxStep : {15, 16}) {
      std::vector<unsigned char> src(9 * 3 * 3, 100);
      const std::vector<std::uint32_t> colEntries{3, 0, 3};
      const std::vector<SrcOffset> colOffsets{0, 9, 18};
      const std::uint32_t rowEntry = 3;
      const SrcOffset rowOffset = 0;
      std::vector<unsigned char> dst(9, kFill);
      BoxResizeJob job{};
      job.dst = dst.data();
      job.src = src.data();
      job.colEntries = colEntries.data();
      job.colOffsets = colOffsets.data();
      job.rowEntries = &rowEntry;
      job.rowOffsets = &rowOffset;
      job.dstWidth = 3;
      job.dstHeight = 1;
      job.dstStride = 9;
      job.maxStep = maxStep;
      job.srcStride = 27;
      job.edgeBlend = blended ? 1 : 0;
      job.topHeight = 0;
      job.bottomStart = 1;
      job.leftWidth = 0;
      job.middleWidth = 3;
      job.rightStart = 3;
      job.rightWidth = 0;
      BoxResize24To24(job);
      const unsigned char flat = maxStep == 15 ? 99 : 100;
      const unsigned char empty = maxStep == 15 ? 0 : kFill;
      const std::vector<unsigned char> expected{flat, flat, flat, empty, empty, empty,
                                                flat, flat, flat};
      EXPECT_EQ(dst, expected) << "maxStep " << maxStep << (blended ? " blended" : "");
    }
  }
}

TEST(BoxResize24To24, NoRowsMeansNoCall) {
  BoxResizeJob job{};
  job.dstWidth = 5;
  job.maxStep = 4;
  BoxResize24To24(job);  // every pointer is null: any call would fault
  job.edgeBlend = 1;
  BoxResize24To24(job);
}

}  // namespace
}  // namespace viru
