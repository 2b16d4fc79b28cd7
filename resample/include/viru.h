// Public interface of libViru: resampling of pixel buffers between pixel formats.
//
// The library has one entry point, ZM_ResizeBuffer. It runs entirely on the caller's
// thread, keeps no state between calls and is reentrant. It always returns 1: a call
// that cannot be served (an unsupported format pair, an empty image, an allocation
// failure) leaves the destination untouched.
#pragma once

// Pixel formats. For ZM_FMT_RGB24 and ZM_FMT_RGB32 the code is also the pixel size.
inline constexpr int ZM_FMT_GRAY8 = 1;     // one 8-bit channel; converts only to itself
inline constexpr int ZM_FMT_RGB555 = 2;    // 16-bit LE: blue 0-4, green 5-9, red 10-14
inline constexpr int ZM_FMT_RGB24 = 3;     // bytes B, G, R
inline constexpr int ZM_FMT_RGB32 = 4;     // bytes B, G, R, X
inline constexpr int ZM_FMT_RGB565 = 102;  // 16-bit LE: blue 0-4, green 5-10, red 11-15

// Resampling modes. Beyond the source, ZM_MODE_BILINEAR and ZM_MODE_FIELDS continue the
// edge pixels; 32 to 32 and the pairs into RGB555/RGB565 other than RGB565 to RGB565 show
// the background beyond the left and top edges instead, cut hard, and run the edge colour
// on beyond the right and bottom ones (32 to 32 in ZM_MODE_FIELDS shows the background
// below the source as well). ZM_MODE_BILINEAR_BG fades to the background over one
// destination pixel, except the right region of the top and bottom bands, which shows the
// nearest source pixel in 24 to 32, 32 to 24 and RGB565 to RGB565 (on every row) and in
// 24 to 24 (on the first and last row).
inline constexpr int ZM_MODE_NEAREST = 0;
inline constexpr int ZM_MODE_BILINEAR = 1;
inline constexpr int ZM_MODE_BILINEAR_BG = 2;
inline constexpr int ZM_MODE_BOX = 3;     // area average; steps below 2 fall back to bilinear
inline constexpr int ZM_MODE_BOX_BG = 4;  // area average, partial cells blended toward black
inline constexpr int ZM_MODE_FIELDS = 5;  // bilinear; even rows from even rows, odd from odd

// Box filtering exists only between ZM_FMT_RGB24 and ZM_FMT_RGB32; the pairs with a 16-bit
// side draw ZM_MODE_BOX and ZM_MODE_BOX_BG as ZM_MODE_BILINEAR and ZM_MODE_BILINEAR_BG (so
// toward the caller's background), and ZM_FMT_GRAY8 draws every mode but 0 and 5 as
// ZM_MODE_BILINEAR (without a background), modes outside 0-6 included; between the colour
// formats such a mode writes nothing unless a side is 1 pixel.
// An RGB555 word made from a 32-bit pixel takes bit 15 from the lowest bit of its fourth
// byte, blended like the other channels where pixels are blended; made from any other
// format it has bit 15 set, except that RGB555 to RGB555 keeps the source's bit 15 in
// ZM_MODE_NEAREST.

#define ZM_EXPORT __attribute__((visibility("default")))

// Resamples the source window starting at (srcX, srcY) with steps (stepX, stepY) source
// pixels per destination pixel into the whole destination; nearest-neighbour with equal
// widths copies whole source rows and ignores srcX and stepX. Row j of the destination
// starts at dst + j * dstStride (dstStride may be negative); row k of the source at
// src + k * srcStride. background points to 4 bytes B, G, R, A, or is null for black.
// The environment variable VIRU_SIMD=scalar (or sse2, avx2), read once, caps the vector
// paths the library runs; they write the same bytes as the scalar ones.
// Widths and heights above 2^32 - 1 are not supported and write nothing.
ZM_EXPORT int ZM_ResizeBuffer(unsigned char* dst, unsigned long dstWidth, unsigned long dstHeight,
                              long dstStride, int dstFormat, unsigned char* src,
                              unsigned long srcWidth, unsigned long srcHeight,
                              unsigned long srcStride, int srcFormat, double srcX, double stepX,
                              double srcY, double stepY, int mode, unsigned char* background);
