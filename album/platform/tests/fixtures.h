// Small image files made in memory for the bitmap layer's tests and fuzz seeds.
#ifndef ALBUM_PLATFORM_TESTS_FIXTURES_H
#define ALBUM_PLATFORM_TESTS_FIXTURES_H

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rastera.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// An RGB(A) picture given row by row, top-down, 4 bytes per pixel R, G, B, A.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(int x, int y) const {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
};

// A 4 x 4 picture of four coloured quadrants, 2 x 2 each: red, green at the top,
// blue, white at the bottom. Opaque.
Rgba Quadrants(int side = 4);

// A checkerboard of red (where x + y is even) and blue pixels.
Rgba TwoColours(int side = 4);

// A JPEG (4:4:4), with the ICC profile given embedded in APP2 markers (as many as
// it takes) when there is one.
enum class JpegKind { Baseline, Progressive, Greyscale, Cmyk };
Bytes Jpeg(const Rgba& picture, JpegKind kind, int quality = 100, const Bytes& profile = {});

// PNG of the given colour type and bit depth; for palette types the picture's
// colours become the palette (each pixel's alpha goes into tRNS). A profile given is
// embedded as iCCP.
Bytes Png(const Rgba& picture, int colorType, int bitDepth, bool interlaced = false,
          const Bytes& profile = {});

// The bitmap headers of BMP: Windows 3.x (40 bytes, or 108 for 32-bit bit fields),
// OS/2 1.x (12 bytes, palette entries of 3 bytes), OS/2 2.x in full (64 bytes) and
// in its shortest form (16 bytes, no compression field).
enum class BmpHeader { Windows, Os2Core, Os2Full, Os2Short };

// BMP: bits 1, 4, 8 (palette of the picture's colours), 16 (5-5-5), 24, 32; with
// bitfields (Windows header only) 16 means 5-6-5 and 32 means A8R8G8B8. Rows
// bottom-up unless topDown.
Bytes Bmp(const Rgba& picture, int bits, bool topDown, bool bitfields = false,
          BmpHeader header = BmpHeader::Windows);

// BMP compression codes.
inline constexpr uint32_t kBmpRle8 = 1;
inline constexpr uint32_t kBmpRle4 = 2;

// A BMP of the given header around pixel data laid out by the caller: the palette
// as 0x00BBGGRR colours, then the data at once (no gap). A negative height is
// written as it is (top-down).
Bytes BmpFile(BmpHeader header, int width, int height, int bits, uint32_t compression,
              const std::vector<RaColor>& palette, const Bytes& data);

// The picture run-length encoded, RLE8 (bits 8) or RLE4 (bits 4): runs of equal
// pixels as counts, other stretches of three or more as absolute runs, an end of
// line after each row but the last, and the end code.
Bytes BmpRle(const Rgba& picture, int bits, BmpHeader header = BmpHeader::Windows);

// GIF87a/89a with a palette of the picture's colours; alpha 0 pixels become the
// transparent index (89a).
Bytes Gif(const Rgba& picture);

// Every kind of file above made from the quadrants picture, for seeds.
std::vector<Bytes> AllSeeds();

// A progressive JPEG of 16 x 16 pixels whose last scan is repeated copies times
// more (a "scan bomb" when copies is large).
Bytes JpegWithRepeatedLastScan(int copies);

// The RGB PNG of the quadrants with a chunk of the given type right after its
// header, declaring declaredLength bytes but holding only payload bytes.
Bytes PngWithChunk(const char type[4], uint32_t declaredLength, size_t payload);

// A PNG, GIF or JPEG file whose header claims width x height (the data stays).
Bytes WithDeclaredSize(Bytes file, uint32_t width, uint32_t height);

// Small files that ask a loader for far more work or memory than their data
// holds; each must load as null, quickly and within a few megabytes.
std::vector<Bytes> HostileSeeds();

// Changes one to four bytes of a file at random (overwritten, one bit flipped, set
// to 0x00 or 0xFF) or cuts it short; the seed file's mutations for replays.
void Mutate(Bytes& file, std::mt19937& random);

// ICC profiles made with lcms2's own constructors (profiles.cpp): RGB of a white point,
// primaries (CIE xy) and gamma, with large more than the 65519 bytes one JPEG marker
// carries (a long copyright text); a wide-gamut RGB of 1998 primaries under D65 with gamma
// 563/256; grey under D50 with a gamma; sRGB; a CMYK whose inks take away their colours
// along a curve of 1.6 (a table from inks to Lab).
struct Chromaticity {
  double x, y;
};
Bytes RgbProfile(Chromaticity white, const std::array<Chromaticity, 3>& primaries, double gamma,
                 bool large = false);
Bytes WideRgbProfile(bool large = false);
Bytes GreyProfile(double gamma);
Bytes SrgbProfile();
Bytes CmykProfile();

// An RGB profile of a few hundred bytes whose table declares a grid of 255 x 255 x 255
// entries (about 100 MB).
Bytes ProfileWithForgedTable();

// The picture's colours from one profile's space to another's (an empty profile: sRGB) in
// 16-bit precision, relative colorimetric, rounded to 8 bits; with grey, grey levels are
// read from red and written to all three; from a CMYK profile each pixel's four bytes are
// inks stored inverted (255 - ink), as Jpeg's CMYK kind writes them. No pixels when the
// transform cannot be made.
Rgba Transformed(const Rgba& picture, const Bytes& fromProfile, const Bytes& toProfile,
                 bool grey = false);

// Writes bytes to a file; true on success.
bool WriteFile(const std::string& path, const Bytes& bytes);

// The largest step of the quantisation tables in a JPEG file's header (1 throughout
// at quality 100); 0 when the file cannot be read as JPEG.
int JpegLargestQuantStep(const std::string& path);

// The colour of an image pixel as 0x00BBGGRR.
RaColor PixelOf(RaHandle image, int x, int y);

}  // namespace fixtures

#endif
