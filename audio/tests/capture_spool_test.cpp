// The spool between the capture ring and the file: bounded, in order, and it gives the
// memory of a stall back once the file has caught up.
#include "recorder/capture_spool.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace phonora;

namespace {

TEST(CaptureSpoolTest, StallMemoryGoesBackOnceTheFileHasCaughtUp) {
  CaptureSpool spool;
  spool.Reset(16, 100 * 16);
  std::vector<std::uint8_t> bytes(60 * 16);
  std::iota(bytes.begin(), bytes.end(), 0);
  spool.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));  // a stall: 60 blocks
  EXPECT_EQ(spool.BlocksHeld(), 60u);
  CaptureSpool::Batch batch;
  ASSERT_TRUE(spool.TakeQueued(&batch));
  ASSERT_EQ(batch.size(), 60u);
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_EQ(batch[i]->bytes[0], bytes[i * 16]);
  // Half written when the slice ends: the rest goes back in front, in order.
  CaptureSpool::Batch rest(std::make_move_iterator(batch.begin() + 30),
                           std::make_move_iterator(batch.end()));
  batch.resize(30);
  spool.Requeue(&rest);
  spool.Recycle(&batch);
  spool.Trim(8);  // something is still queued: nothing goes yet
  EXPECT_EQ(spool.BlocksHeld(), 60u);
  ASSERT_TRUE(spool.TakeQueued(&batch));
  EXPECT_EQ(batch.front()->bytes[0], bytes[30 * 16]);
  spool.Recycle(&batch);
  spool.Trim(8);
  EXPECT_EQ(spool.BlocksHeld(), 8u);
  EXPECT_EQ(spool.TakeLostBytes(), 0u);
}

TEST(CaptureSpoolTest, PastTheBoundWholeBlocksAreCountedLost) {
  CaptureSpool spool;
  spool.Reset(16, 4 * 16);
  std::vector<std::uint8_t> bytes(6 * 16 + 5);
  spool.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(spool.BlocksHeld(), 4u);
  EXPECT_EQ(spool.TakeLostBytes(), 2u * 16 + 5);
  spool.DropQueued();
  EXPECT_EQ(spool.TakeLostBytes(), 4u * 16);
  EXPECT_EQ(spool.BlocksHeld(), 0u);
}

}  // namespace
