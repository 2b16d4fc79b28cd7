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

// Resampling modes: what a host sees, in one line each. The rules at the picture's edges
// differ by format pair; they follow below.
//   0 ZM_MODE_NEAREST     every destination pixel is the source pixel under its centre
//                         (source pixel k spans k to k + 1). ZM_FMT_GRAY8 takes the pixel
//                         at trunc(centre - 0.5) instead, on both axes: the one before the
//                         pixel under the centre when the centre lies in its first half
//                         (centres 1.3 to 4.3 give pixels 0 to 3 there, 1 to 4 elsewhere).
//   1 ZM_MODE_BILINEAR    each pixel blends the 2x2 source pixels around its centre;
//                         beyond the source the edge pixels continue (most pairs).
//   2 ZM_MODE_BILINEAR_BG as 1 inside the source; beyond it the picture fades to the
//                         background over one destination pixel, then shows the background.
//   3 ZM_MODE_BOX         each pixel is the mean of the source pixels its box covers
//                         (24/32-bit pairs with both steps at least 2; else as mode 1).
//   4 ZM_MODE_BOX_BG      as 3, and boxes partly outside the source are blended toward
//                         black (24/32-bit pairs with both steps at least 2; else as mode 2).
//   5 ZM_MODE_FIELDS      as 1 along the rows; rows in field pairs: even destination rows
//                         from even source rows, odd from odd (interlaced video). srcY and
//                         stepY count pairs of source rows (see ZM_ResizeBuffer).
//   6 (no name)           a rough interpolation on tables of a rule of its own (each pixel
//                         near the start of its box); see below. Not meant for pictures.
inline constexpr int ZM_MODE_NEAREST = 0;
inline constexpr int ZM_MODE_BILINEAR = 1;
inline constexpr int ZM_MODE_BILINEAR_BG = 2;
inline constexpr int ZM_MODE_BOX = 3;
inline constexpr int ZM_MODE_BOX_BG = 4;
inline constexpr int ZM_MODE_FIELDS = 5;

// The detailed edge rules. They apply only beyond the source: a destination pixel whose
// centre lies at or after the centre of the source's first pixel and before the centre of
// its last one, on both axes, is drawn from the source alone in modes 1 and 2, the last
// column and row included, and so is one whose box lies wholly inside the source in
// modes 3 and 4. In ZM_MODE_FIELDS a row of destination pair p is drawn from the source
// alone below the last whole source pair too, while its source row exists: row 2k of the
// source for an even row, 2k + 1 for an odd one, k = trunc(srcY + (p + 0.5) * stepY - 0.5)
// the source pair at or above the pair's centre; it then repeats that field's row of the
// last whole pair. A whole-picture call reaches such rows when the destination height is
// odd (the last pair has one row) or the source height is odd (its last row has no pair).
// So a reduction of the whole picture never shows the background.
// - Modes 1 and 5 continue the edge pixels, except in 32 to 32 and the pairs into
//   RGB555/RGB565 other than RGB565 to RGB565: these show the background beyond the left
//   and top edges, cut hard, and run the edge colour on beyond the right and bottom ones
//   (32 to 32 in ZM_MODE_FIELDS shows the background below the source as well).
// - ZM_MODE_BILINEAR_BG fades every edge, except the top-right and bottom-right corners
//   (right of the source and above or below it), which show the nearest source pixel in
//   24 to 32, 32 to 24 and RGB565 to RGB565 (on every row) and in 24 to 24 (on the first
//   and last destination row).
// - Box filtering exists only between ZM_FMT_RGB24 and ZM_FMT_RGB32; the pairs with a
//   16-bit side draw ZM_MODE_BOX and ZM_MODE_BOX_BG as ZM_MODE_BILINEAR and
//   ZM_MODE_BILINEAR_BG (so toward the caller's background), and ZM_FMT_GRAY8 draws every
//   mode but 0 and 5 as ZM_MODE_BILINEAR (without a background).
// - Mode 6 blends the source pixel at the start of each box with its right and lower
//   neighbours by weights that differ per channel, so gradients pick up colour fringes of
//   a few levels while flat areas stay flat. Its edges are those of mode 1 for the pair;
//   its rule counts the pixels over the source's last two columns and rows as beyond the
//   source, so in 32 to 32 and the pairs into RGB555/RGB565 other than RGB565 to RGB565
//   they turn toward the background. ZM_FMT_GRAY8 draws it exactly as ZM_MODE_BILINEAR.
// - A mode outside 0-6 writes nothing between the colour formats unless a side is
//   1 pixel (every mode is then nearest-neighbour); ZM_FMT_GRAY8 draws it as mode 1.
// An RGB555 word made from a 32-bit pixel takes bit 15 from the lowest bit of its fourth
// byte, blended like the other channels where pixels are blended; made from any other
// format it has bit 15 set, except that RGB555 to RGB555 keeps the source's bit 15 in
// ZM_MODE_NEAREST.
//
// The source is only read, although its pointer is not const.
//
// Format pairs: all seventeen are served, every pair among RGB555, RGB565, 24-bit and
// 32-bit, and ZM_FMT_GRAY8 onto itself; any other pair writes nothing. A width or height
// of 1 on either side turns every mode into ZM_MODE_NEAREST. Degenerate windows (NaN or
// infinite origins and steps, positions beyond 32 bits) are clamped to the source:
// nothing outside it is ever read.
//
// More on the edges. An enlargement of the whole picture shows the background at its
// outer pixels in ZM_MODE_BILINEAR_BG, whose centres lie beyond those of the source's
// outer pixels: it fades there. Where modes 1 and 5 show the background beyond the top
// and the edge colour beyond the right and bottom, the corners right of the source show
// the background above it and the edge colour below it. ZM_MODE_BOX clips its boxes to
// the source; ZM_MODE_BOX_BG blends partial boxes toward black whatever background
// points to.
//
// The fourth byte. Where an RGB555 word from a 32-bit pixel is blended toward the
// background, the background's fourth byte gives its bit 15 like the pixels' do. A 32-bit
// destination made from a 24-bit or 16-bit source gets 0xFF as its fourth byte (the box
// modes: below); 32 to 32 interpolates the fourth byte like the others and blends it
// toward the background's.
//
// Box means. ZM_MODE_BOX and ZM_MODE_BOX_BG divide boxes of up to 16 x 16 pixels by a
// fixed shift-and-add series:
// - never above the exact mean and at most one level below it (two for 13 x 13 and
//   15 x 15), so flat areas come out one level darker unless the box area is a power of
//   two; with steps of 16 or more the mean is exact;
// - in ZM_MODE_BOX rows wholly outside the source keep their bytes, and so do columns
//   wholly outside it from step 16 on; below 16 such columns become zero pixels, byte 3
//   included;
// - byte 3 of a 32-bit destination is written only where the series divide (steps below
//   16, outside blended edges): the box mean of the source's byte 3, or 255 from a 24-bit
//   source; the exact averagers (steps of 16 or more) and the blended edges write B, G, R
//   and leave byte 3 as it was.
//
// Vector paths. On x86-64 each call runs the widest vector paths the CPU has (SSE2, or
// AVX2 where present); every other architecture runs the scalar paths. Values of
// VIRU_SIMD other than scalar, sse2 and avx2 are ignored.

#define ZM_EXPORT __attribute__((visibility("default")))

// Resamples a window of the source into the whole destination. Destination column i
// covers the source columns from srcX + i * stepX to srcX + (i + 1) * stepX: srcX is the
// source x of the left edge of destination pixel 0 (srcY the y of its top edge), and a
// step is source pixels per destination pixel (above 1 shrinks, below 1 enlarges). The
// whole picture, the usual call, is srcX = 0, stepX = srcWidth / dstWidth and srcY = 0,
// stepY = srcHeight / dstHeight (as doubles: 640 -> 160 is stepX = 4.0). The window may
// reach beyond the source on any side; the mode decides what shows there.
// In ZM_MODE_FIELDS srcY and stepY count pairs of source rows (pair k is rows 2k and
// 2k + 1) per pair of destination rows: destination rows 2p and 2p + 1 cover the source
// pairs from srcY + p * stepY to srcY + (p + 1) * stepY, so srcY = 10 starts at source
// row 20 there (row 10 in the other modes). The whole-picture call is the same.
// Nearest-neighbour with equal widths copies whole source rows and ignores srcX and
// stepX. Row j of the destination starts at dst + j * dstStride (dstStride may be
// negative); row k of the source at src + k * srcStride. background points to 4 bytes
// B, G, R, A, or is null for black. Source and destination must not overlap.
// The environment variable VIRU_SIMD=scalar (or sse2, avx2), read once, caps the vector
// paths the library runs; they write the same bytes as the scalar ones.
// Widths and heights above 2^32 - 1 are not supported and write nothing.
ZM_EXPORT int ZM_ResizeBuffer(unsigned char* dst, unsigned long dstWidth, unsigned long dstHeight,
                              long dstStride, int dstFormat, unsigned char* src,
                              unsigned long srcWidth, unsigned long srcHeight,
                              unsigned long srcStride, int srcFormat, double srcX, double stepX,
                              double srcY, double stepY, int mode, unsigned char* background);
