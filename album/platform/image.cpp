// Image lifetime, the live-image counter and the plain pixel operations that make
// or place whole images: new, copy, crop, combine.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "image.h"

namespace {
std::atomic<long> liveImages{0};
std::atomic<int64_t> maxPixels{rastera::kMaxPixels};

// Buffers from this size up are worth keeping: below it the allocator keeps its own.
constexpr size_t kSpareMinBytes = size_t{1} << 22;

// The one spare pixel buffer, the largest given back since the last release.
std::mutex spareLock;
std::vector<uint8_t> spare;  // guarded by spareLock

// A pixel buffer of bytes zeros: the spare one when it holds enough and not more
// than twice that (a big buffer is not tied up by a small image), else a new one.
std::vector<uint8_t> TakeBuffer(size_t bytes) {
  std::vector<uint8_t> buffer;
  if (bytes >= kSpareMinBytes) {
    std::lock_guard<std::mutex> lock(spareLock);
    if (spare.capacity() >= bytes && spare.capacity() / 2 <= bytes) buffer.swap(spare);
  }
  // Clearing memory already mapped is cheap; fresh memory costs a fault per page.
  buffer.assign(bytes, 0);
  return buffer;
}

void GiveBack(std::vector<uint8_t>&& buffer) {
  if (buffer.capacity() < kSpareMinBytes) return;
  std::lock_guard<std::mutex> lock(spareLock);
  if (buffer.capacity() > spare.capacity()) spare.swap(buffer);
  // buffer, now the smaller one, is freed after the lock is left.
}
}  // namespace

namespace rastera {

int64_t MaxPixels() { return maxPixels.load(std::memory_order_relaxed); }

void LowerMaxPixels(int64_t pixels) {
  maxPixels.store(std::min(pixels, kMaxPixels), std::memory_order_relaxed);
}

bool SizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= MaxPixels();
}

RaHandle MakeImage(int width, int height) {
  if (!SizeAllowed(width, height)) return nullptr;
  auto* image = new (std::nothrow) RaImage;
  if (!image) return nullptr;
  try {
    image->bgr = TakeBuffer(static_cast<size_t>(width) * height * 3);
  } catch (...) {
    delete image;
    return nullptr;
  }
  image->width = width;
  image->height = height;
  liveImages.fetch_add(1, std::memory_order_relaxed);
  return image;
}

}  // namespace rastera

void RA_DibFree(RaHandle image) {
  if (!image) return;
  GiveBack(std::move(image->bgr));
  delete image;
  liveImages.fetch_sub(1, std::memory_order_relaxed);
}

void RA_ReleaseSpareMemory() {
  std::vector<uint8_t> released;
  std::lock_guard<std::mutex> lock(spareLock);
  released.swap(spare);
}

int64_t RA_MaxPixels() { return rastera::MaxPixels(); }

long RA_LiveImageCount() { return liveImages.load(std::memory_order_relaxed); }

int RA_DibGetSize(RaHandle image, int* width, int* height) {
  if (!image) return 0;
  if (width) *width = image->width;
  if (height) *height = image->height;
  return 1;
}

RaHandle RA_DibNew(uint16_t width, uint16_t height, RaColor color, int, int bitsPerPixel) {
  if (bitsPerPixel != 24) return nullptr;
  RaHandle image = rastera::MakeImage(width, height);
  if (!image) return nullptr;
  const uint8_t pixel[3] = {rastera::BlueOf(color), rastera::GreenOf(color), rastera::RedOf(color)};
  for (size_t i = 0; i < image->bgr.size(); i += 3) std::copy(pixel, pixel + 3, &image->bgr[i]);
  return image;
}

RaHandle RA_DibCopy(RaHandle image) {
  if (!image) return nullptr;
  RaHandle copy = rastera::MakeImage(image->width, image->height);
  if (copy) copy->bgr = image->bgr;
  return copy;
}

RaHandle RA_DibCrop(RaHandle image, int x, int y, int width, int height) {
  if (!image || width <= 0 || height <= 0) return nullptr;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + width, image->width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + height, image->height);
  if (left >= right || top >= bottom) return nullptr;
  RaHandle part =
      rastera::MakeImage(static_cast<int>(right - left), static_cast<int>(bottom - top));
  if (!part) return nullptr;
  for (int row = 0; row < part->height; ++row) {
    const uint8_t* from = image->At(static_cast<int>(left), static_cast<int>(top) + row);
    std::copy(from, from + static_cast<size_t>(part->width) * 3, part->At(0, row));
  }
  return part;
}

int RA_DibCombine(RaHandle destination, RaHandle source, int x, int y) {
  if (!destination || !source) return 0;
  if (destination == source) {
    // Drawing an image onto itself reads rows that the drawing changes.
    RaImagePtr copy(RA_DibCopy(source));
    return copy ? RA_DibCombine(destination, copy.get(), x, y) : 0;
  }
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + source->width, destination->width);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + source->height, destination->height);
  // A source wholly beside the destination leaves no columns; the row copy below
  // must not be handed a negative length.
  if (left >= right) return 1;
  for (int64_t row = top; row < bottom; ++row) {
    const uint8_t* from = source->At(static_cast<int>(left - x), static_cast<int>(row - y));
    std::copy(from, from + (right - left) * 3,
              destination->At(static_cast<int>(left), static_cast<int>(row)));
  }
  return 1;
}
