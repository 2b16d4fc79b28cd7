// Fuzz entry point for the image loaders: any bytes, either load flag, must give
// an image or null, never a crash, a leak or an exit. libFuzzer drives it in the
// clang build; the test driver replays seeds and mutations of them elsewhere.
#include <cstddef>
#include <cstdint>

#include "image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Sizes beyond a few megapixels exercise nothing new, only the fuzzer's memory.
  rastera::LowerMaxPixels(int64_t{1} << 22);
  for (bool picture : {true, false}) {
    RaImagePtr image(RA_DecodeImage(data, size, picture));
    if (image) {
      int width = 0, height = 0;
      RA_DibGetSize(image.get(), &width, &height);
      if (width <= 0 || height <= 0) __builtin_trap();
    }
  }
  return 0;
}
