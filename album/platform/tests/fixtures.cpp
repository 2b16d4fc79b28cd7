// Encoders for the test fixtures: libjpeg and libpng write the compressed formats,
// BMP and GIF are laid out byte by byte here.
#include "fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

#include "image.h"

namespace fixtures {
namespace {

// Writes the low 16 bits of v least significant byte first, so 0x1234 becomes the bytes 0x34,
// 0x12; anything above bit 15 is dropped.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Two little-endian halves with the low half first, so 0x11223344 becomes 44 33 22 11, the order
// every BMP and GIF field here needs.
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The picture's distinct colours, in order of first appearance, and each pixel's index.
std::vector<uint32_t> Palette(const Rgba& picture, std::vector<uint8_t>& indexes) {
  std::vector<uint32_t> colours;
  std::map<uint32_t, uint8_t> seen;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      // Packs red into the low byte and alpha into the top byte, so opaque red (255, 0, 0, 255)
      // becomes 0xFF0000FF; the encoders below unpack keys in this order.
      const uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
      // emplace inserts only on a colour's first sighting, using the count of colours so far as
      // its index, so the first colour gets 0; a repeat keeps its earlier index. Indexes are held
      // in a uint8_t.
      auto [it, added] = seen.emplace(key, static_cast<uint8_t>(colours.size()));
      if (added) colours.push_back(key);
      indexes.push_back(it->second);
    }
  return colours;
}

}  // namespace

// Red top-left, green top-right, blue bottom-left and white bottom-right, all opaque. With an odd
// side such as 5, half is 2, so the left and top blocks are 2 pixels wide and the others 3.
Rgba Quadrants(int side) {
  Rgba picture{side, side, {}};
  const int half = side / 2;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      static const uint8_t colours[4][4] = {
          {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
      // The row half picks 0 or 2 and the column half adds 0 or 1, giving an index into the four
      // colours above.
      const uint8_t* c = colours[(y >= half ? 2 : 0) + (x >= half ? 1 : 0)];
      picture.pixels.insert(picture.pixels.end(), c, c + 4);
    }
  return picture;
}

// Compresses into a buffer that libjpeg allocates and grows through jpeg_mem_dest; size is only
// final after jpeg_finish_compress, which is why the copy comes last.
Bytes Jpeg(const Rgba& picture, JpegKind kind, int quality, const Bytes& profile) {
  jpeg_compress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&codec, &buffer, &size);
  codec.image_width = picture.width;
  codec.image_height = picture.height;
  // The component count has to match in_color_space: 1 for grey, 4 for CMYK and 3 for every other
  // kind.
  codec.input_components = kind == JpegKind::Greyscale ? 1 : kind == JpegKind::Cmyk ? 4 : 3;
  codec.in_color_space = kind == JpegKind::Greyscale ? JCS_GRAYSCALE
                         : kind == JpegKind::Cmyk    ? JCS_CMYK
                                                     : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after it; jpeg_set_quality then
  // replaces the default tables, and TRUE keeps their steps within baseline limits.
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  // A sampling factor of 1 on every component turns off chroma subsampling, so colour is stored at
  // full resolution.
  for (int c = 0; c < codec.num_components; ++c)
    codec.comp_info[c].h_samp_factor = codec.comp_info[c].v_samp_factor = 1;
  // The progressive scan script is set after the defaults, because jpeg_set_defaults would reset
  // it.
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&codec);
  jpeg_start_compress(&codec, TRUE);
  // libjpeg accepts markers only between jpeg_start_compress and the first scanline, which is why
  // the profile is written here.
  if (!profile.empty())
    jpeg_write_icc_profile(&codec, profile.data(), static_cast<unsigned int>(profile.size()));
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * codec.input_components);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      uint8_t* out = &row[static_cast<size_t>(x) * codec.input_components];
      if (kind == JpegKind::Greyscale) {
        // The weights add up to 256, and the 128 rounds to nearest: pure red gives (255·77+128)>>8
        // = 77, and white gives 255.
        out[0] = static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
      } else if (kind == JpegKind::Cmyk) {
        // Adobe's inverted form, which the Adobe marker the codec writes announces:
        // stored 255 - ink. No black ink, so each channel is its colour directly.
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
      } else {
        std::memcpy(out, p, 3);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  // The buffer came from libjpeg's malloc, so it is copied out and then released with free.
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

Bytes Png(const Rgba& picture, int colorType, int bitDepth, bool interlaced, const Bytes& profile) {
  // Output goes through the write callback, which appends each piece to bytes; png_get_io_ptr
  // hands back the &bytes given here.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes bytes;
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, picture.width, picture.height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<uint8_t> indexes;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // PLTE takes each key's low three bytes as red, green and blue, and tRNS takes its top byte as
    // alpha, entry for entry and in the same order.
    const std::vector<uint32_t> colours = Palette(picture, indexes);
    std::vector<png_color> entries;
    std::vector<png_byte> alphas;
    for (uint32_t c : colours) {
      entries.push_back(png_color{static_cast<png_byte>(c), static_cast<png_byte>(c >> 8),
                                  static_cast<png_byte>(c >> 16)});
      alphas.push_back(static_cast<png_byte>(c >> 24));
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  if (!profile.empty())
    png_set_iCCP(png, info, "embedded", PNG_COMPRESSION_TYPE_BASE, profile.data(),
                 static_cast<png_uint_32>(profile.size()));
  png_write_info(png, info);
  // A colour type without the colour bit is grey. Samples per pixel are 1 for palette or grey,
  // otherwise 3, plus 1 more with alpha.
  const bool grey = !(colorType & PNG_COLOR_MASK_COLOR);
  const bool alpha = colorType & PNG_COLOR_MASK_ALPHA;
  const int channels = colorType == PNG_COLOR_TYPE_PALETTE ? 1 : (grey ? 1 : 3) + (alpha ? 1 : 0);
  // Returns 7 for Adam7 and 1 otherwise. On each pass libpng picks the pixels that pass needs from
  // full rows, so every row is written again on every pass.
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture.height; ++y) {
      // Samples packed most significant bit first, 16-bit ones big-endian.
      std::vector<uint8_t> row((static_cast<size_t>(picture.width) * channels * bitDepth + 7) / 8 +
                               1);
      size_t bit = 0;
      auto put = [&](unsigned value8) {
        // Scales an 8-bit value to the depth: 255 × 257 = 65535 at 16 bits, and 255 >> 4 = 15 at 4
        // bits. The value is then written most significant bit first.
        unsigned value = bitDepth == 16 ? value8 * 257 : value8 >> (8 - bitDepth);
        for (int b = bitDepth - 1; b >= 0; --b, ++bit)
          if ((value >> b) & 1) row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
      };
      for (int x = 0; x < picture.width; ++x) {
        const uint8_t* p = picture.At(x, y);
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
          // The index is shifted up here so that put's shift back down restores it: index 3 at
          // depth 2 becomes 192, and 192 >> 6 = 3. The index has to fit in bitDepth bits.
          put(static_cast<unsigned>(indexes[static_cast<size_t>(y) * picture.width + x])
              << (8 - bitDepth));
          continue;
        }
        // Grey images take their sample from the red channel alone.
        if (grey) put(p[0]);
        else put(p[0]), put(p[1]), put(p[2]);
        if (alpha) put(p[3]);
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

namespace {

// Header sizes are 12 for the core OS/2 header, 16 for the short one, 64 for the full one, and 40
// for the Windows info header.
uint32_t BmpHeaderSize(BmpHeader header) {
  switch (header) {
    case BmpHeader::Os2Core: return 12;
    case BmpHeader::Os2Short: return 16;
    case BmpHeader::Os2Full: return 64;
    case BmpHeader::Windows: break;
  }
  return 40;
}

// The bitmap header up to its colour counts; the caller adds what follows them.
void PutBitmapHeader(Bytes& out, uint32_t headerSize, int width, int height, int bits,
                     uint32_t compression, uint32_t dataSize, uint32_t paletteSize) {
  Put32(out, headerSize);
  // Only the 12-byte core header stores width, height, planes and bit count as 16-bit fields.
  if (headerSize == 12) {
    Put16(out, width), Put16(out, height), Put16(out, 1), Put16(out, bits);
    return;
  }
  Put32(out, width);
  // The cast keeps a negative height as two's complement, which marks a top-down bitmap.
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bits);
  // The 16-byte OS/2 header ends right after the bit count.
  if (headerSize == 16) return;
  Put32(out, compression);
  Put32(out, dataSize);
  // 2835 pixels per metre is about 72 dpi, horizontally and vertically. Then come the colours
  // used, which is the full palette size, and the important colours, which are 0.
  Put32(out, 2835), Put32(out, 2835);
  Put32(out, paletteSize), Put32(out, 0);
  if (headerSize == 64) out.insert(out.end(), 24, 0);  // units, recording order, ...: all 0
}

void PutPaletteEntry(Bytes& out, RaColor c, bool threeBytes) {
  // With red in the low byte of RaColor, shifting by 16, 8 and 0 writes blue, green, red, the
  // order BMP palettes use; only core headers leave out the fourth, reserved byte.
  out.push_back(static_cast<uint8_t>(c >> 16));
  out.push_back(static_cast<uint8_t>(c >> 8));
  out.push_back(static_cast<uint8_t>(c));
  if (!threeBytes) out.push_back(0);
}

}  // namespace

Bytes Bmp(const Rgba& picture, int bits, bool topDown, bool bitfields, BmpHeader header) {
  std::vector<uint8_t> indexes;
  const std::vector<uint32_t> colours = Palette(picture, indexes);
  // The palette always gets all 2^bits entries, so with 4 bits it has 16 even for four colours;
  // the unused entries are written as zero.
  const int paletteSize = bits <= 8 ? (1 << bits) : 0;
  // 32-bit bitfields with alpha need the version 4 header, which holds the masks.
  const bool v4 = bitfields && bits == 32;
  const uint32_t headerSize = v4 ? 108 : BmpHeaderSize(header);
  // With bitfields and the 40-byte header, three 32-bit masks follow the header; the 108-byte
  // header holds the masks itself.
  const uint32_t masksSize = bitfields && !v4 ? 12 : 0;
  const bool core = header == BmpHeader::Os2Core;
  const uint32_t entrySize = core ? 3 : 4;
  // The pixel data starts after the 14-byte file header, the bitmap header, the masks and the
  // palette: an 8-bit core bitmap gives 14 + 12 + 256 × 3 = 794.
  const uint32_t offset = 14 + headerSize + masksSize + paletteSize * entrySize;
  // Rows are padded to 4 bytes: width 5 at 1 bit takes 4 bytes, and width 5 at 24 bits takes (120
  // + 31) / 32 × 4 = 16.
  const uint32_t rowBytes = ((picture.width * bits + 31) / 32) * 4;
  Bytes out{'B', 'M'};
  Put32(out, offset + rowBytes * picture.height);
  Put32(out, 0);
  Put32(out, offset);
  PutBitmapHeader(out, headerSize, picture.width, topDown ? -picture.height : picture.height, bits,
                  bitfields ? 3 : 0, rowBytes * picture.height, paletteSize);
  // The 5-6-5 masks for red, green and blue.
  if (bitfields && bits == 16) Put32(out, 0xF800), Put32(out, 0x07E0), Put32(out, 0x001F);
  if (v4) {
    // Masks for red, green, blue and alpha, then the colour-space tag. The 36 bytes of endpoints
    // and 12 of gamma come to 40 + 16 + 4 + 36 + 12 = 108.
    Put32(out, 0x00FF0000), Put32(out, 0x0000FF00), Put32(out, 0x000000FF), Put32(out, 0xFF000000);
    Put32(out, 0x73524742);  // colour space "sRGB"
    out.insert(out.end(), 36 + 12, 0);
  }
  for (int i = 0; i < paletteSize; ++i) {
    // Palette() keys hold red in the low byte, as RaColor does.
    const uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] & 0xFFFFFF : 0;
    PutPaletteEntry(out, c, core);
  }
  for (int r = 0; r < picture.height; ++r) {
    // A file row r maps to picture row r when top-down; otherwise the rows are stored bottom-up.
    const int y = topDown ? r : picture.height - 1 - r;
    Bytes row(rowBytes, 0);
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.At(x, y);
      if (bits <= 8) {
        const unsigned index = indexes[static_cast<size_t>(y) * picture.width + x];
        const size_t bit = static_cast<size_t>(x) * bits;
        // Pixels are packed with the leftmost in the high bits: at 4 bits, pixel 1 sits at bit 4
        // and shifts by 8 − 4 − 4 = 0 into the low nibble. This only works for depths that divide
        // 8.
        row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
      } else if (bits == 16) {
        // With bitfields the layout is 5-6-5; without them it is 5-5-5 with the top bit clear.
        // Either way it is stored low byte first.
        const uint32_t v = bitfields ? ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)
                                     : ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
        row[x * 2] = static_cast<uint8_t>(v), row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      } else {
        uint8_t* at = &row[static_cast<size_t>(x) * (bits / 8)];
        // BMP stores blue, green, red, and alpha as the fourth byte at 32 bits.
        at[0] = p[2], at[1] = p[1], at[2] = p[0];
        if (bits == 32) at[3] = p[3];
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Writes palette and data exactly as given, for hand-made pixel streams. The offset and the
// colours used follow palette.size(), not 2^bits.
Bytes BmpFile(BmpHeader header, int width, int height, int bits, uint32_t compression,
              const std::vector<RaColor>& palette, const Bytes& data) {
  const uint32_t headerSize = BmpHeaderSize(header);
  const bool core = header == BmpHeader::Os2Core;
  const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(palette.size()) * (core ? 3 : 4);
  Bytes out{'B', 'M'};
  Put32(out, offset + static_cast<uint32_t>(data.size()));
  Put32(out, 0);
  Put32(out, offset);
  PutBitmapHeader(out, headerSize, width, height, bits, compression,
                  static_cast<uint32_t>(data.size()), static_cast<uint32_t>(palette.size()));
  for (RaColor c : palette) PutPaletteEntry(out, c, core);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Writes RLE8 or RLE4 with the rows bottom-up and a palette of only the picture's distinct
// colours.
Bytes BmpRle(const Rgba& picture, int bits, BmpHeader header) {
  std::vector<uint8_t> indexes;
  std::vector<RaColor> palette;
  for (uint32_t c : Palette(picture, indexes)) palette.push_back(c & 0xFFFFFF);
  const bool nibbles = bits == 4;
  const int width = picture.width;
  Bytes data;
  for (int r = 0; r < picture.height; ++r) {
    const uint8_t* row = &indexes[static_cast<size_t>(picture.height - 1 - r) * width];
    auto runAt = [&](int i) {
      int run = 1;
      while (i + run < width && run < 255 && row[i + run] == row[i]) ++run;
      return run;
    };
    for (int i = 0; i < width;) {
      // Pixels up to the next run of three or more, at most 255.
      int literal = 0;
      while (i + literal < width && literal < 255 && runAt(i + literal) < 3) ++literal;
      // Absolute mode is used only for 3 or more pixels, since counts 0 to 2 after a zero byte are
      // escapes (end of line, end of bitmap, delta); shorter stretches fall back to encoded runs.
      if (literal >= 3) {
        data.push_back(0), data.push_back(static_cast<uint8_t>(literal));
        const size_t start = data.size();
        for (int k = 0; k < literal; ++k) {
          if (!nibbles) data.push_back(row[i + k]);
          else if (k % 2 == 0) data.push_back(static_cast<uint8_t>(row[i + k] << 4));
          else data.back() |= row[i + k];
        }
        // Absolute data is padded to an even byte count: TwoColours(5) at 4 bits gives 0, 5, 0x01,
        // 0x01, 0x00 and a pad byte.
        if ((data.size() - start) % 2) data.push_back(0);
        i += literal;
      } else {
        const int run = runAt(i);
        data.push_back(static_cast<uint8_t>(run));
        // An RLE4 run repeats the index in both nibbles, so the decoder alternates the same index.
        data.push_back(static_cast<uint8_t>(nibbles ? row[i] << 4 | row[i] : row[i]));
        i += run;
      }
    }
    // Ends each row with 0, 0 (end of line) and the last row with 0, 1 (end of bitmap).
    data.push_back(0), data.push_back(r + 1 < picture.height ? 0 : 1);
  }
  return BmpFile(header, width, picture.height, bits, nibbles ? kBmpRle4 : kBmpRle8, palette, data);
}

Bytes Gif(const Rgba& picture) {
  std::vector<uint8_t> indexes;
  const std::vector<uint32_t> colours = Palette(picture, indexes);
  int transparent = -1;
  for (size_t i = 0; i < colours.size(); ++i)
    if ((colours[i] >> 24) == 0) transparent = static_cast<int>(i);
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, picture.width);
  Put16(out, picture.height);
  // Flags 0x81 mean a global table of 2^(1+1) = 4 entries, so only the first four colours are
  // written and missing ones are black; two zero bytes follow for background and aspect.
  out.push_back(0x80 | 0x01);  // global table of 4 entries
  out.push_back(0), out.push_back(0);
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    out.push_back(static_cast<uint8_t>(c)), out.push_back(static_cast<uint8_t>(c >> 8)),
        out.push_back(static_cast<uint8_t>(c >> 16));
  }
  if (transparent >= 0) {
    // Graphic control extension: 4 data bytes, the transparency flag, a zero delay, the index,
    // then the terminator.
    const uint8_t control[] = {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0};
    out.insert(out.end(), control, control + sizeof control);
  }
  out.push_back(0x2C);
  // One frame at 0, 0 covering the whole screen, with no local table and no interlacing.
  Put16(out, 0), Put16(out, 0), Put16(out, picture.width), Put16(out, picture.height);
  out.push_back(0);
  out.push_back(2);  // LZW minimum code size
  // Literal codes only, 3 bits each, with a clear code before every pair so the
  // code table never grows into 4-bit codes.
  Bytes data;
  uint32_t buffer = 0;
  int filled = 0;
  auto emit = [&](unsigned code) {
    // Codes are packed from the low bits up, as GIF requires: four pixels give codes 4, a, b, 4,
    // c, d, 5, which is 21 bits or 3 bytes.
    buffer |= code << filled;
    filled += 3;
    while (filled >= 8) data.push_back(static_cast<uint8_t>(buffer)), buffer >>= 8, filled -= 8;
  };
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i % 2 == 0) emit(4);
    emit(indexes[i]);
  }
  emit(5);
  if (filled > 0) data.push_back(static_cast<uint8_t>(buffer));
  // Splits the data into sub-blocks of at most 255 bytes, followed by the terminator and the
  // trailer 0x3B.
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t length = std::min<size_t>(255, data.size() - at);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// An opaque red and blue checkerboard with red at (0, 0).
Rgba TwoColours(int side) {
  Rgba picture{side, side, {}};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool red = (x + y) % 2 == 0;
      const uint8_t c[4] = {static_cast<uint8_t>(red ? 255 : 0), 0,
                            static_cast<uint8_t>(red ? 0 : 255), 255};
      picture.pixels.insert(picture.pixels.end(), c, c + 4);
    }
  return picture;
}

std::vector<Bytes> AllSeeds() {
  const Rgba q = Quadrants();
  std::vector<Bytes> seeds;
  for (JpegKind kind :
       {JpegKind::Baseline, JpegKind::Progressive, JpegKind::Greyscale, JpegKind::Cmyk})
    seeds.push_back(Jpeg(q, kind));
  seeds.push_back(Png(q, PNG_COLOR_TYPE_RGB, 8));
  seeds.push_back(Png(q, PNG_COLOR_TYPE_RGBA, 16, true));
  seeds.push_back(Png(q, PNG_COLOR_TYPE_PALETTE, 2));
  seeds.push_back(Png(q, PNG_COLOR_TYPE_GRAY, 4));
  seeds.push_back(Bmp(TwoColours(), 1, false));
  seeds.push_back(Bmp(q, 4, true));
  seeds.push_back(Bmp(q, 8, false, false, BmpHeader::Os2Core));
  seeds.push_back(Bmp(q, 8, false, false, BmpHeader::Os2Full));
  seeds.push_back(Bmp(q, 24, false, false, BmpHeader::Os2Short));
  seeds.push_back(BmpRle(TwoColours(5), 8));
  seeds.push_back(BmpRle(TwoColours(5), 4, BmpHeader::Os2Full));
  // A hand-made RLE4 stream: a run of 3 alternating 0 and 1, a delta of 1 right and 1 down, end of
  // line, 3 absolute pixels 1, 0, 1 in two bytes, then end of bitmap.
  seeds.push_back(BmpFile(BmpHeader::Windows, 4, 4, 4, kBmpRle4, {0x0000FF, 0xFF0000},
                          {3, 0x01, 0, 2, 1, 1, 0, 0, 0, 3, 0x10, 0x10, 0, 1}));
  seeds.push_back(Bmp(q, 16, false, true));
  seeds.push_back(Bmp(q, 24, false));
  seeds.push_back(Bmp(q, 32, true, true));
  seeds.push_back(Gif(q));
  return seeds;
}

namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  // The reflected CRC-32 that PNG uses: starts at all ones and is inverted at the end. The 0u −
  // (crc & 1) term applies the polynomial only when the low bit is set.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24), at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8), at[3] = static_cast<uint8_t>(v);
}

// Offset of the last marker 0xFF, code in a JPEG file; 0 when there is none.
size_t LastMarker(const Bytes& jpeg, uint8_t code) {
  // Scans backwards and returns the offset of the 0xFF.
  for (size_t at = jpeg.size() - 1; at > 0; --at)
    if (jpeg[at - 1] == 0xFF && jpeg[at] == code) return at - 1;
  return 0;
}

}  // namespace

Bytes JpegWithRepeatedLastScan(int copies) {
  Bytes jpeg = Jpeg(Quadrants(16), JpegKind::Progressive);
  const size_t scan = LastMarker(jpeg, 0xDA);
  // Assumes the file ends with its 2-byte end-of-image marker. The segment copied is the last scan
  // header plus its coded data, and the copies go in before that marker.
  const size_t end = jpeg.size() - 2;  // the closing marker
  const Bytes segment(jpeg.begin() + static_cast<long>(scan),
                      jpeg.begin() + static_cast<long>(end));
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
  for (int i = 0; i < copies; ++i) out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.end() - 2, jpeg.end());
  return out;
}

Bytes PngWithChunk(const char type[4], uint32_t declaredLength, size_t payload) {
  Bytes png = Png(Quadrants(), PNG_COLOR_TYPE_RGB, 8);
  // 4 bytes of declared length, 4 of type and payload bytes of 'x', with no checksum; the declared
  // length can be far larger than what follows it.
  Bytes chunk(8 + payload, 'x');
  PutBe32(chunk.data(), declaredLength);
  std::memcpy(chunk.data() + 4, type, 4);
  // 33 is the 8-byte signature plus the 25-byte header chunk.
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // right after the header chunk
  return png;
}

Bytes WithDeclaredSize(Bytes file, uint32_t width, uint32_t height) {
  if (file.size() > 24 && file[0] == 0x89) {  // PNG: the header chunk, with its checksum
    PutBe32(&file[16], width);
    PutBe32(&file[20], height);
    // The IHDR checksum covers its type and 13 data bytes, the 17 bytes from offset 12, and is
    // stored at 29.
    PutBe32(&file[29], Crc32(&file[12], 17));
  } else if (file.size() > 10 && file[0] == 'G') {    // GIF: screen and first frame
    size_t frame = 13 + 3u * (2u << (file[10] & 7));  // after the global table (Gif's own)
    while (file[frame] != 0x2C) frame += 3 + file[frame + 2] + 1;  // an extension block
    // The screen size sits at 6 and the frame size 5 bytes after 0x2C, past the left and top
    // fields.
    for (size_t at : {size_t{6}, frame + 5}) {
      file[at] = static_cast<uint8_t>(width), file[at + 1] = static_cast<uint8_t>(width >> 8);
      file[at + 2] = static_cast<uint8_t>(height), file[at + 3] = static_cast<uint8_t>(height >> 8);
    }
  } else if (file.size() > 4 && file[0] == 0xFF) {  // JPEG: the frame header
    size_t frame = LastMarker(file, 0xC0);
    if (frame == 0) frame = LastMarker(file, 0xC2);
    // After the SOF marker come 2 bytes of length and 1 of precision, then the height at +5 and
    // the width at +7, both big-endian.
    file[frame + 5] = static_cast<uint8_t>(height >> 8),
                 file[frame + 6] = static_cast<uint8_t>(height);
    file[frame + 7] = static_cast<uint8_t>(width >> 8),
                 file[frame + 8] = static_cast<uint8_t>(width);
  }
  return file;
}

namespace {

// A GIF with a comment of about padding bytes before its image, in sub-blocks of 255.
Bytes GifWithComment(Bytes gif, size_t padding) {
  Bytes comment{0x21, 0xFE};
  // Whole 255-byte sub-blocks until padding is reached: 16 KiB takes 65 of them.
  for (size_t at = 0; at < padding; at += 255) {
    comment.push_back(255);
    comment.insert(comment.end(), 255, 'x');
  }
  comment.push_back(0);
  const size_t image = 13 + 3u * (2u << (gif[10] & 7));  // after the global table
  gif.insert(gif.begin() + static_cast<long>(image), comment.begin(), comment.end());
  return gif;
}

}  // namespace

// Files whose headers declare lengths or sizes far beyond the data they hold.
std::vector<Bytes> HostileSeeds() {
  const Rgba q = Quadrants();
  return {
      JpegWithRepeatedLastScan(150),
      PngWithChunk("tEXt", 0x7FFFFFF0u, 180),
      PngWithChunk("eXIf", 0x7FFFFFF0u, 180),
      PngWithChunk("iCCP", 0x7FFFFFF0u, 180),
      WithDeclaredSize(Png(q, PNG_COLOR_TYPE_RGB, 8), 8192, 8192),
      WithDeclaredSize(Gif(q), 8192, 8192),
      // The same frame in a file of 16 KiB, a comment making up for its missing data.
      GifWithComment(WithDeclaredSize(Gif(q), 8192, 8192), 16 * 1024),
      WithDeclaredSize(Jpeg(q, JpegKind::Baseline), 8192, 8192),
      WithDeclaredSize(Jpeg(q, JpegKind::Progressive), 8192, 8192),
      // An RLE bitmap of 8192 x 8192 whose few bytes skip everything (then end).
      BmpFile(BmpHeader::Windows, 8192, 8192, 8, kBmpRle8, {0xFFFFFF},
              Bytes{0, 2, 255, 255, 0, 2, 255, 255, 0, 1}),
      // An uncompressed one of 8192 x 8192 with a row of data.
      BmpFile(BmpHeader::Windows, 8192, 8192, 24, 0, {}, Bytes(8192 * 3, 0x80)),
  };
}

// Makes 1 to 4 changes, each at a random offset: a random byte, one flipped bit, 0xFF or 0x00, or
// cutting the file after that byte. A cut leaves at least one byte, so later changes still have a
// valid offset.
void Mutate(Bytes& file, std::mt19937& random) {
  if (file.empty()) return;
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes; ++i) {
    const size_t at = random() % file.size();
    switch (random() % 4) {
      case 0: file[at] = static_cast<uint8_t>(random()); break;
      case 1: file[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
      case 2: file[at] = (random() % 2) ? 0xFF : 0x00; break;
      default: file.resize(at + 1); break;
    }
  }
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked because buffered bytes may only fail to reach the file when it is closed.
  return std::fclose(file) == 0 && ok;
}

// Reads only the header and returns the largest step across all defined quantisation tables, which
// is larger at lower quality; it returns 0 if the file does not open or has no usable header.
int JpegLargestQuantStep(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  jpeg_decompress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&codec);
  jpeg_stdio_src(&codec, file);
  int largest = 0;
  if (jpeg_read_header(&codec, TRUE) == JPEG_HEADER_OK) {
    for (const JQUANT_TBL* table : codec.quant_tbl_ptrs)
      if (table)
        for (UINT16 step : table->quantval) largest = std::max(largest, static_cast<int>(step));
  }
  jpeg_destroy_decompress(&codec);
  std::fclose(file);
  return largest;
}

RaColor PixelOf(RaHandle image, int x, int y) {
  const uint8_t* p = image->At(x, y);
  // Reads pixel bytes as blue, green, red and repacks them with red in the low byte, as RaColor
  // holds it.
  return p[2] | (p[1] << 8) | (static_cast<uint32_t>(p[0]) << 16);
}

}  // namespace fixtures
