// Reading the host's double-ended queue of photo pointers.
#include "photo_page_converter.h"

namespace album {

const PhotoItem* LocateQueueElement(const PhotoQueue& queue, std::uint32_t i) {
  // Slot number counted from slot 0 of the front block; the front block may have lost
  // elements from its start, so the first element need not sit in slot 0.
  const std::size_t slot = static_cast<std::size_t>(queue.front - queue.frontBlock) + i;
  if (slot < ALBUM_QUEUE_BLOCK_SLOTS) return queue.front[i];
  const std::size_t block = slot / ALBUM_QUEUE_BLOCK_SLOTS;
  return queue.frontMapEntry[block][slot % ALBUM_QUEUE_BLOCK_SLOTS];
}

}  // namespace album
