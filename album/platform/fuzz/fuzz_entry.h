// The fuzz entry point and its pixel check, for the drivers that replay it
// without libFuzzer.
#ifndef ALBUM_PLATFORM_FUZZ_FUZZ_ENTRY_H
#define ALBUM_PLATFORM_FUZZ_FUZZ_ENTRY_H

#include <cstddef>
#include <cstdint>

#include "rastera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Reads every pixel of the image into a decision, so that memcheck and MSan, which
// report a value taken from uninitialised memory only where it decides something,
// see each one; traps on an image without pixels.
void UseEveryPixel(RaHandle image);

#endif
