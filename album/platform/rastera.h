// The album's bitmap library: the thirteen image operations the album generator
// calls, on an opaque image handle of this layer. Decoding uses libjpeg-turbo,
// libpng, stb_image (GIF) and a BMP decoder of the layer's own, colour profiles lcms2;
// resampling is a Lanczos-3 of its own (masks stb_image_resize); saving writes JPEG.
//
// Choices this layer makes, each pinned by a test in tests/rastera_operations_test.cpp
// (the load flag in tests/rastera_decode_test.cpp):
//
// - Pixels: every image is 24-bit, rows top-down, each pixel three bytes in the
//   order blue, green, red (the device-independent bitmap order).
// - Colours (`RaColor`) are 0x00BBGGRR: red in the low byte, blue in bits 16-23,
//   the top byte ignored. So 0x0000FF is pure red and 0xFF0000 pure blue.
// - The load flag of RA_GetFileDib: true loads a picture, whose transparent or
//   partly transparent pixels (PNG alpha, tRNS, GIF transparency, 32-bit BMP alpha)
//   are composed onto white; false loads a mask, where an image with any pixel
//   that is not fully opaque gives its alpha as grey (R = G = B = alpha) and a
//   wholly opaque one (with or without an alpha channel) loads as it is. Formats are recognised by
//   their first bytes (JPEG, PNG, BMP, GIF), never by the file name; a GIF gives its first
//   frame alone, the size of that frame (the logical screen around it holds nothing but
//   background, and its size is not allocated).
// - Colours (pinned in tests/rastera_colour_test.cpp): a picture whose file embeds an ICC
//   profile (JPEG APP2 markers, PNG iCCP) is converted from it to sRGB with lcms2,
//   relative colorimetric; RGB and grey profiles apply to pixels of their kind, CMYK ones
//   to CMYK JPEGs, any other or a damaged one is ignored. A mask keeps its stored levels.
// - BMP (pinned in tests/rastera_bmp_test.cpp): headers of OS/2 1.x (12 bytes),
//   OS/2 2.x (16 or 64) and Windows (40, 52, 56, 108, 124); 1-, 4- and 8-bit
//   palettes, 16 and 32 bits (5-5-5 and 8-8-8-8, or bit fields), 24 bits, RLE8 and
//   RLE4. An index past the file's palette is black. Pixels an RLE bitmap skips (a
//   move, an early end of line or of the bitmap) are transparent, as browsers show
//   them, so a picture is white there and a mask black. An alpha of 0 in every
//   pixel counts as no alpha. RLE runs past a row's end are cut there; a move out of
//   the bitmap, or data without the end code, is unreadable, and so is RLE data of
//   fewer bytes than pixels / 128 (the most its runs could paint).
// - RA_DibNew's fourth argument is accepted and has no effect here: every new
//   image is filled with the colour. Only 24 bits per pixel can be made.
// - RA_DibFlip: true mirrors left to right (about the vertical axis), false turns
//   the image upside down (about the horizontal axis). It works in place.
// - RA_SetRotate: the angle is in degrees, positive turns the picture clockwise as
//   it is seen on screen. Multiples of 90 move pixels exactly; other angles sample
//   bilinearly. The result holds the whole turned picture (its bounding box), the
//   corners outside it filled with the fill colour. The rectangle is not used.
// - RA_SetColorTone: a warm/cool shift in place; tone t adds t to red and subtracts
//   t from blue, clamped to 0..255 (t > 0 warmer, t < 0 cooler).
// - RA_SetBrightnessAndContrast, in place, first brightness then contrast:
//   v' = v + b * 255 / 100, then v'' = (v' - 128) * (100 + c) / 100 + 128, each
//   step truncated toward zero and clamped to 0..255. Its second argument is
//   accepted and has no effect. Brightness and contrast outside -100..100 fail.
// - RA_DibCompose: both rectangles are rectangles of the destination. The source
//   is drawn with its top-left corner at the first rectangle's top-left, clipped to
//   that rectangle and to the destination; the mask is stretched over the second
//   rectangle. A mask pixel's grey level m (0.299 R + 0.587 G + 0.114 B) weighs the
//   source: 255 shows the source, 0 keeps the destination, between them
//   d = (s * m + d * (255 - m) + 127) / 255. Outside the second rectangle nothing
//   of the source shows. A null rectangle stands for the whole destination.
// - RA_DibResampleHighQuality: Lanczos-3, stretched by the scale when shrinking, with
//   weights cut at the image's edges and normalised; a width or height of 0 gives
//   null. Masks are stretched with stb_image_resize's default filters.
// - RA_DibToJpeg: baseline JPEG, 4:4:4 at quality 90 and above, 4:2:0 below;
//   quality is clamped to 1..100. The file is written under a temporary name in
//   its folder and renamed over the path only when whole: whatever stood at the
//   path (a FIFO, a device, a link) is replaced, never opened. A failed write
//   leaves no temporary file and the path as it stood.
// - Limits: a side of at most 65535 pixels and at most 1 << 26 pixels per image;
//   anything larger gives null, so a forged header cannot ask for gigabytes. A
//   saved JPEG has sides of at most 65500 (kRaMaxJpegSide).
// - Loading costs stay in proportion to the file: a file whose first bytes name no
//   format is refused before the rest is read; a header that declares more pixels
//   than its data could hold (at the codec's best compression) is refused before
//   pixels are allocated; PNG chunks are read into at most 8 MB; a JPEG of more
//   than 100 scans is refused.
//
// Images that come back from an operation belong to the caller, who frees them
// with RA_DibFree. Operations that "give the next image" change the image in
// place and hand back the same handle, or a new one (the caller frees the old),
// or null on failure with the old image unchanged and still valid.
// Nothing here prints, exits or throws; all functions may be called from any
// thread on distinct images.
#ifndef ALBUM_PLATFORM_RASTERA_H
#define ALBUM_PLATFORM_RASTERA_H

#include <cstdint>
#include <functional>
#include <memory>

// An image of this layer; only the functions below look inside.
struct RaImage;
using RaHandle = RaImage*;

// 0x00BBGGRR: red in the low byte.
using RaColor = uint32_t;

// A rectangle as the album passes it: left, top, right, bottom, right and bottom
// exclusive.
struct RaRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Frees an image made by this layer; null is ignored. The pixel buffer of a large
// image is kept as the one spare buffer, for the next large image of about its size:
// a photo after photo then reuses memory that is already mapped, instead of having
// the system hand out and clear tens of megabytes afresh each time.
void RA_DibFree(RaHandle image);

// Gives the spare pixel buffer back to the system. A user of many images calls it
// when it is done with them; nothing else is kept between calls.
void RA_ReleaseSpareMemory();

// Number of images made and not yet freed, process-wide.
long RA_LiveImageCount();

// Loads a JPEG, PNG, BMP or GIF file; null when it cannot be read or decoded.
RaHandle RA_GetFileDib(const char* path, bool picture);

// For a picture of the file's own width x height, sets the width and height its user
// wants (they start as the full size).
using RaNeed = std::function<void(int width, int height, int* needWidth, int* needHeight)>;

// Loads like RA_GetFileDib and resamples the picture to the size need answers, as
// RA_DibResampleHighQuality would resample the whole decode (Lanczos-3). A JPEG is
// decoded at the smallest of the codec's scales 1/8, 1/4, 1/2 whose output is still at
// least three times that size on both sides (whole when no scale is), so that the
// resampler's filter, not the codec, does the last 3x or more and keeps fine detail the
// codec's own reduction would alias. A decode at scale m/8 is ceil(W * m / 8) pixels
// wide, its last column reaching past the photo; the resampler takes exactly the photo's
// W * m / 8 x H * m / 8 of it, so a photo of any size, not only a multiple of 8, lands
// where the whole decode would put it. The file's own size goes to fullWidth x
// fullHeight (either may be null). A null need, a wanted side of 0 or less, or a
// resample that fails gives the decode as it is. Colours are converted (above) after the
// resample, from the fewer pixels.
RaHandle RA_GetFileDibFitted(const char* path, bool picture, const RaNeed& need, int* fullWidth,
                             int* fullHeight);

// The largest side a JPEG file can have; an image with a longer side cannot be saved.
inline constexpr int kRaMaxJpegSide = 65500;

// The pixel limit of an image in force (see Limits above).
int64_t RA_MaxPixels();

// The same decoding from a buffer (the file-independent half, used by the fuzzer).
RaHandle RA_DecodeImage(const uint8_t* data, size_t size, bool picture);

// Fills width and height; returns 1, or 0 (outputs untouched) for a null image.
int RA_DibGetSize(RaHandle image, int* width, int* height);

// A new image filled with the colour; null for a zero size or bits other than 24.
RaHandle RA_DibNew(uint16_t width, uint16_t height, RaColor color, int unused, int bitsPerPixel);

RaHandle RA_DibCopy(RaHandle image);

// The part of the image at (x, y) of width by height, clipped to the image; null
// when nothing of it lies inside.
RaHandle RA_DibCrop(RaHandle image, int x, int y, int width, int height);

// Draws the source onto the destination with its top-left at (x, y), clipped;
// nonzero on success (also when nothing lies inside), 0 for a null image.
int RA_DibCombine(RaHandle destination, RaHandle source, int x, int y);

// Draws the source through the mask (see above); nonzero on success.
int RA_DibCompose(RaHandle destination, RaHandle source, RaHandle mask, const RaRect* sourceRect,
                  const RaRect* maskRect);

// A new image of exactly width by height; null on failure.
RaHandle RA_DibResampleHighQuality(RaHandle image, uint32_t width, uint32_t height);

// The next image (see above).
RaHandle RA_DibFlip(RaHandle image, bool horizontal);
RaHandle RA_SetRotate(RaHandle image, int degrees, RaColor fill, const RaRect* unused);
RaHandle RA_SetColorTone(RaHandle image, int16_t tone);
RaHandle RA_SetBrightnessAndContrast(RaHandle image, int unused, int brightness, int contrast);

// Writes the image as a JPEG file; 1 on success, 0 on failure.
int RA_DibToJpeg(RaHandle image, const char* path, uint32_t quality);

// What became of a file the layer was asked to write.
enum class RaFileResult {
  kWritten,     // the whole file stands at its name
  kNotCreated,  // no file could be made there (no rights, a folder in the way, a name
                // too long), or the image cannot be a JPEG; the path stands as it stood
  kNotWritten,  // the bytes did not all reach the file (a full disk, a size limit); the
                // path stands as it stood
};

// RA_DibToJpeg, telling why a file was not written.
RaFileResult RA_DibToJpegFile(RaHandle image, const char* path, uint32_t quality);

// Owning handle for C++ callers.
struct RaImageDeleter {
  void operator()(RaImage* image) const { RA_DibFree(image); }
};
using RaImagePtr = std::unique_ptr<RaImage, RaImageDeleter>;

#endif  // ALBUM_PLATFORM_RASTERA_H
