// BMP decoding of our own. Every header in use: OS/2 1.x (12 bytes, palette
// entries of 3 bytes), OS/2 2.x in its shortest (16) and full (64 bytes) forms,
// Windows 3.x (40) and its extensions with bit masks and colour spaces (52, 56,
// 108, 124). Pixels of 1, 4 and 8 bits through the palette, 16 and 32 bits through
// bit fields (5-5-5 and 8-8-8-8 by default), 24 bits, and RLE8 and RLE4.
//
// Every byte read lies inside the file and every pixel of the frame is written:
// palette entries the file does not hold are black, pixels an RLE bitmap skips are
// transparent black. A header that asks for rows, a palette or RLE data that the
// file cannot hold is refused before the pixels are allocated.
#include <algorithm>
#include <array>
#include <bit>
#include <new>

#include "image.h"

namespace rastera {
namespace {

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kFileHeaderBytes = 14;

// Compression codes. OS/2 2.x gives 3 and 4 other meanings (Huffman 1D, RLE24),
// which are not read.
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;

// A run of two bytes paints at most 255 pixels: RLE data of n bytes cannot fill
// more than 128 n pixels, and a header that declares more is refused before the
// frame is allocated (pixels that delta and end codes skip are not data).
constexpr uint64_t kMaxRlePixelsPerByte = 128;

// One colour channel of a 16- or 32-bit pixel: the bits of its mask, lowest first.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  explicit Field(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    bits = 32 - std::countl_zero(m) - shift;
  }

  // The channel as 8 bits: a wider field keeps its top 8 bits; a narrower one
  // repeats its bits downwards, so that all ones gives 255 and the steps stay even
  // (5 bits: v << 3 | v >> 2).
  uint8_t Of(uint32_t pixel) const {
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = 0;
    for (int at = 8 - bits; at > -bits; at -= bits) out |= at >= 0 ? v << at : v >> -at;
    return static_cast<uint8_t>(out);
  }
};

// Blue, green, red, alpha of each index; entries the file does not hold stay
// opaque black.
using Palette = std::array<std::array<uint8_t, 4>, 256>;

struct BmpLayout {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kUncompressed;
  Field red, green, blue, alpha;
  Palette palette{};
  size_t pixelsAt = 0;
};

// Reads the headers, the bit masks and the palette; false for a kind that is not
// read or for a file too short for what its headers announce.
bool ReadLayout(const uint8_t* data, size_t size, BmpLayout& layout) {
  if (size < kFileHeaderBytes + 4) return false;
  const uint64_t pixelsAt = Le32(data + 10);
  const uint32_t headerSize = Le32(data + kFileHeaderBytes);
  if (headerSize > size - kFileHeaderBytes) return false;
  const uint8_t* header = data + kFileHeaderBytes;
  int64_t width = 0, height = 0;
  uint32_t colorsUsed = 0;
  size_t entryBytes = 4;
  bool os2 = false;
  switch (headerSize) {
    case 12:  // OS/2 1.x: unsigned 16-bit sides, always bottom-up
      width = Le16(header + 4);
      height = Le16(header + 6);
      layout.bits = static_cast<int>(Le16(header + 10));
      entryBytes = 3;
      break;
    case 16:
    case 64: os2 = true; [[fallthrough]];
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
      // OS/2 2.x lays out its first 40 bytes as Windows does; its 16-byte form
      // stops after the bit count.
      width = static_cast<int32_t>(Le32(header + 4));
      height = static_cast<int32_t>(Le32(header + 8));
      layout.bits = static_cast<int>(Le16(header + 14));
      if (headerSize >= 40) {
        layout.compression = Le32(header + 16);
        colorsUsed = Le32(header + 32);
      }
      break;
    default: return false;
  }
  if (height < 0) {
    layout.topDown = true;
    height = -height;
  }
  if (!SizeAllowed(width, height)) return false;
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);

  size_t tablesAt = kFileHeaderBytes + headerSize;
  const int bits = layout.bits;
  switch (layout.compression) {
    case kUncompressed:
      if (bits == 16) {
        layout.red = Field(0x7C00), layout.green = Field(0x03E0), layout.blue = Field(0x001F);
      } else if (bits == 32) {
        layout.red = Field(0xFF0000), layout.green = Field(0xFF00), layout.blue = Field(0xFF);
        layout.alpha = Field(0xFF000000u);
      } else if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        return false;
      }
      break;
    case kRle8:
    case kRle4:
      // Run-length bitmaps are bottom-up by definition.
      if (bits != (layout.compression == kRle8 ? 8 : 4) || layout.topDown) return false;
      break;
    case kBitFields: {
      if (os2 || (bits != 16 && bits != 32)) return false;
      // The Windows 3.x header leaves the three masks to follow it; the later
      // headers hold them, from the 56-byte one on with an alpha mask.
      const uint8_t* masks = header + 40;
      if (headerSize == 40) {
        if (size - tablesAt < 12) return false;
        masks = data + tablesAt;
        tablesAt += 12;
      }
      layout.red = Field(Le32(masks)), layout.green = Field(Le32(masks + 4));
      layout.blue = Field(Le32(masks + 8));
      if (headerSize >= 56) layout.alpha = Field(Le32(masks + 12));
      if (!layout.red.mask || !layout.green.mask || !layout.blue.mask) return false;
      break;
    }
    default: return false;  // JPEG and PNG inside a BMP, Huffman, RLE24
  }
  if (pixelsAt < tablesAt || pixelsAt > size) return false;
  layout.pixelsAt = static_cast<size_t>(pixelsAt);

  if (bits <= 8) {
    // The palette holds the entries the header counts (all 2^bits when it counts
    // none), as many as lie between the headers and the pixels.
    const size_t most = size_t{1} << bits;
    size_t entries = colorsUsed != 0 && colorsUsed < most ? colorsUsed : most;
    entries = std::min(entries, (layout.pixelsAt - tablesAt) / entryBytes);
    if (entries == 0) return false;
    for (auto& entry : layout.palette) entry = {0, 0, 0, 255};
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t* from = data + tablesAt + i * entryBytes;
      layout.palette[i] = {from[0], from[1], from[2], 255};
    }
  }
  return true;
}

bool IsRle(const BmpLayout& layout) {
  return layout.compression == kRle8 || layout.compression == kRle4;
}

// Bytes of an uncompressed row: its pixels padded to a multiple of 4 bytes.
uint64_t RowBytes(const BmpLayout& layout) {
  return (static_cast<uint64_t>(layout.width) * layout.bits + 31) / 32 * 4;
}

// True when the bytes from the pixel offset to the end of the file can hold every
// row the header declares (RLE: every pixel at the longest runs).
bool DataCanFill(const BmpLayout& layout, size_t size) {
  const uint64_t dataBytes = size - layout.pixelsAt;
  const uint64_t height = static_cast<uint64_t>(layout.height);
  if (IsRle(layout))
    return static_cast<uint64_t>(layout.width) * height <= dataBytes * kMaxRlePixelsPerByte;
  return RowBytes(layout) * height <= dataBytes;
}

// Rows of packed pixels, each padded to 4 bytes, bottom-up unless the height was
// negative. The rows lie inside the file (DataCanFill).
void DecodeRows(const uint8_t* data, const BmpLayout& layout, DecodedFrame& frame) {
  const uint64_t rowBytes = RowBytes(layout);
  const size_t width = static_cast<size_t>(layout.width);
  uint32_t alphaSeen = 0;
  for (int r = 0; r < layout.height; ++r) {
    const int y = layout.topDown ? r : layout.height - 1 - r;
    const uint8_t* from = data + layout.pixelsAt + static_cast<size_t>(r) * rowBytes;
    uint8_t* to = frame.bgra.data() + static_cast<size_t>(y) * width * 4;
    switch (layout.bits) {
      case 1:
      case 4:
      case 8: {
        const int bits = layout.bits;
        const unsigned ones = (1u << bits) - 1;
        for (size_t x = 0; x < width; ++x, to += 4) {
          // Pixels fill each byte from its top bits down.
          const size_t bit = x * bits;
          const unsigned index = (from[bit / 8] >> (8 - bits - bit % 8)) & ones;
          std::copy_n(layout.palette[index].data(), 4, to);
        }
        break;
      }
      case 24:
        for (size_t x = 0; x < width; ++x, from += 3, to += 4)
          to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
        break;
      default: {
        const bool wide = layout.bits == 32;
        for (size_t x = 0; x < width; ++x, to += 4) {
          const uint32_t pixel = wide ? Le32(from + x * 4) : Le16(from + x * 2);
          to[0] = layout.blue.Of(pixel), to[1] = layout.green.Of(pixel);
          to[2] = layout.red.Of(pixel);
          to[3] = layout.alpha.mask ? layout.alpha.Of(pixel) : 255;
          alphaSeen |= to[3];
        }
        break;
      }
    }
  }
  // Many writers leave the fourth byte of 32-bit pixels at zero: an alpha that is
  // zero throughout means no alpha, not an invisible picture.
  if (layout.alpha.mask && alphaSeen == 0)
    for (size_t i = 3; i < frame.bgra.size(); i += 4) frame.bgra[i] = 255;
}

// RLE8 and RLE4: pairs of a count and a value. A count above 0 repeats the value
// (RLE4: its two nibbles in turn); a count of 0 is followed by a code: 0 ends the
// row, 1 ends the bitmap, 2 moves right and up by the next two bytes, and 3 to 255
// are that many pixels as they are (bytes, or nibbles for RLE4), padded to an even
// number of bytes. Pixels past the end of a row are dropped, as are rows past the
// last one; a move out of the bitmap, or data that stops before the end code, make
// the file unreadable.
bool DecodeRle(const uint8_t* data, size_t size, const BmpLayout& layout, DecodedFrame& frame) {
  // Skipped pixels show as browsers show them: transparent.
  std::fill(frame.bgra.begin(), frame.bgra.end(), uint8_t{0});
  const bool nibbles = layout.compression == kRle4;
  const int64_t width = layout.width, height = layout.height;
  int64_t x = 0, row = 0;  // row counts from the bottom
  // Callers stop at the end of the row.
  auto put = [&](unsigned index) {
    if (row < height) {
      uint8_t* to = frame.bgra.data() + (static_cast<size_t>(height - 1 - row) * width + x) * 4;
      std::copy_n(layout.palette[index].data(), 4, to);
    }
    ++x;
  };
  size_t at = layout.pixelsAt;
  while (size - at >= 2) {
    const unsigned count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count && x < width; ++i)
        put(!nibbles ? value : (i % 2 == 0 ? value >> 4 : value & 15));
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (size - at < 2) return false;
      x += data[at];
      row += data[at + 1];
      at += 2;
      if (x > width || row >= height) return false;
    } else {
      const size_t bytes = nibbles ? (value + 1) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (size - at < padded) return false;
      for (unsigned i = 0; i < value && x < width; ++i)
        put(!nibbles ? data[at + i] : (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 15));
      at += padded;
    }
  }
  return false;  // no end code
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedFrame& frame) {
  BmpLayout layout;
  if (!ReadLayout(data, size, layout)) return false;
  if (!DataCanFill(layout, size)) return false;
  try {
    frame.bgra.resize(static_cast<size_t>(layout.width) * layout.height * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  frame.width = layout.width;
  frame.height = layout.height;
  if (IsRle(layout)) return DecodeRle(data, size, layout, frame);
  DecodeRows(data, layout, frame);
  return true;
}

}  // namespace rastera
