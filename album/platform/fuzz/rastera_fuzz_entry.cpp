// Fuzz entry point for the image loaders: any bytes, either load flag, must give
// an image or null, never a crash, a leak, an exit or a pixel that was never
// written. libFuzzer drives it in the clang build; the corrupt-input test and the
// memcheck replay drive it elsewhere.
#include "fuzz_entry.h"

#include "image.h"

void UseEveryPixel(RaHandle image) {
  int width = 0, height = 0;
  RA_DibGetSize(image, &width, &height);
  if (width <= 0 || height <= 0) __builtin_trap();
  uint32_t hash = 0;
  for (uint8_t v : image->bgr) hash = hash * 31 + v;
  if (hash == 0x5EED) asm volatile("");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sizes beyond a few megapixels exercise nothing new, only the fuzzer's memory.
  rastera::LowerMaxPixels(int64_t{1} << 22);
  for (bool picture : {true, false}) {
    RaImagePtr image(RA_DecodeImage(data, size, picture));
    if (image) UseEveryPixel(image.get());
  }
  return 0;
}
