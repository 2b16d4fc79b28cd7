// The records that cross the export, and finding photos in the host's queue.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "albumize.h"
#include "photo_page_converter.h"

namespace {

// A zeroed buffer is filled at the host's byte offsets and copied over the record, so each
// expectation checks that a field sits where the host writes it. The copy reads sizeof photo
// bytes, so the buffer must be at least that long.
TEST(Records, HostBytesLandInTheNamedFields) {
  PhotoItem photo{};
  std::vector<unsigned char> host(3016, 0);
  auto put32 = [&](std::size_t at, int32_t v) { std::memcpy(&host[at], &v, 4); };
  std::memcpy(&host[0], "a.jpg", 6);
  std::memcpy(&host[260], "cap", 4);
  std::memcpy(&host[520], "Fade", 5);
  // The one-byte fields at 780 and 792 are each followed by a 32-bit field at 784 and 796, which
  // leaves three bytes of padding after each.
  host[780] = 19;
  put32(784, -5);
  put32(788, 7);
  host[792] = 1;
  put32(796, 0x123456);
  std::memcpy(&host[800], "bg.png", 7);
  put32(1060, 90);
  host[1064] = 0x11;
  put32(1068, -100);
  put32(1072, 100);
  put32(1076, 50);
  // The mask path lies at 1600, well past the colour tone at 1076, and the bytes between stay
  // zero.
  std::memcpy(&host[1600], "mask.png", 9);
  std::memcpy(&photo, host.data(), sizeof photo);
  EXPECT_STREQ(photo.path, "a.jpg");
  EXPECT_STREQ(photo.caption, "cap");
  EXPECT_STREQ(photo.transitionName, "Fade");
  EXPECT_EQ(photo.transitionVariant, 19);
  EXPECT_EQ(photo.transitionDuration, -5);
  EXPECT_EQ(photo.autoTime, 7);
  EXPECT_EQ(photo.blank, 1);
  EXPECT_EQ(photo.backColor, 0x123456u);
  EXPECT_STREQ(photo.backImagePath, "bg.png");
  EXPECT_EQ(photo.rotateAngle, 90);
  EXPECT_EQ(photo.flipFlags, 0x11);
  EXPECT_EQ(photo.brightness, -100);
  EXPECT_EQ(photo.contrast, 100);
  EXPECT_EQ(photo.colorTone, 50);
  EXPECT_STREQ(photo.maskPath, "mask.png");

  // The signed and unsigned numbers and flags of the settings, at their host offsets.
  AlbumSettings settings{};
  std::vector<unsigned char> hostSettings(3156, 0);
  // Each number is set to its position plus one, so rows reads 1 and fixedThumbFrame reads 9, and
  // two swapped fields would show up as swapped values.
  const std::size_t numbers[] = {1560, 1564, 1568, 1572, 1576, 1580, 2624, 2628, 2632};
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    int32_t v = static_cast<int32_t>(i + 1);
    std::memcpy(&hostSettings[numbers[i]], &v, 4);
  }
  // The three strings at 1300, 1584 and 2896 sit between and after the numbers, so they also check
  // the text fields around them.
  std::memcpy(&hostSettings[1300], "res", 4);
  std::memcpy(&hostSettings[1584], "out", 4);
  std::memcpy(&hostSettings[2896], "url", 4);
  std::memcpy(&settings, hostSettings.data(), sizeof settings);
  EXPECT_EQ(settings.rows, 1u);
  EXPECT_EQ(settings.columns, 2u);
  EXPECT_EQ(settings.pictureWidth, 3);
  EXPECT_EQ(settings.pictureHeight, 4);
  EXPECT_EQ(settings.thumbWidth, 5u);
  EXPECT_EQ(settings.thumbHeight, 6u);
  EXPECT_EQ(settings.enableTransitions, 7);
  EXPECT_EQ(settings.keepOriginal, 8);
  EXPECT_EQ(settings.fixedThumbFrame, 9);
  EXPECT_STREQ(settings.resourceFolder, "res");
  EXPECT_STREQ(settings.outputFolder, "out");
  EXPECT_STREQ(settings.homeUrl, "url");
}

// A deque whose first element sits at slot 1000 of its front block, as after the host
// removed elements from the front: 24 elements in that block, the rest in the next.
TEST(PhotoQueueLocator, FollowsTheMapAcrossABlockBoundary) {
  // The slot 1000 + i puts elements 0 to 23 in block 0 (slots 1000 to 1023) and puts element 24
  // onward in block 1, starting from slot 0; block 2 stays empty.
  std::vector<PhotoItem> photos(50);
  std::vector<std::array<PhotoItem*, ALBUM_QUEUE_BLOCK_SLOTS>> blocks(3);
  for (auto& block : blocks) block.fill(nullptr);
  // map[0] is null, so the locator must count blocks from frontMapEntry and not from the start of
  // the map.
  std::vector<PhotoItem**> map = {nullptr, blocks[0].data(), blocks[1].data(), blocks[2].data()};
  for (std::size_t i = 0; i < photos.size(); ++i) {
    std::size_t slot = 1000 + i;
    blocks[slot / 1024][slot % 1024] = &photos[i];
  }
  PhotoQueue queue{};
  queue.frontBlock = blocks[0].data();
  queue.frontBlockEnd = blocks[0].data() + ALBUM_QUEUE_BLOCK_SLOTS;
  queue.front = blocks[0].data() + 1000;
  queue.frontMapEntry = &map[1];
  queue.map = map.data();
  queue.count = 50;
  for (uint32_t i = 0; i < 50; ++i)
    EXPECT_EQ(album::LocateQueueElement(queue, i), &photos[i]) << "element " << i;
}

// The 2051 elements need three blocks, the last of them holding three; the probes sit on each side
// of both block boundaries and at the last element.
TEST(PhotoQueueLocator, BuilderSpreadsAnArrayOverBlocks) {
  const uint32_t count = 2 * ALBUM_QUEUE_BLOCK_SLOTS + 3;
  std::vector<PhotoItem> photos(count);
  std::vector<PhotoItem*> pointers;
  for (PhotoItem& p : photos) pointers.push_back(&p);
  std::vector<PhotoItem**> map(ALBUM_QUEUE_MAP_ENTRIES(count));
  ASSERT_EQ(map.size(), 3u);
  PhotoQueue queue;
  AlbumQueueFromArray(&queue, pointers.data(), count, map.data());
  EXPECT_EQ(queue.count, count);
  for (uint32_t i : {0u, 1023u, 1024u, 2047u, 2048u, count - 1})
    EXPECT_EQ(album::LocateQueueElement(queue, i), &photos[i]) << "element " << i;
}

}  // namespace
