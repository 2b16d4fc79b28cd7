// The BMP decoder: the kinds stb_image reads give stb_image's pixels, also with
// their pixel data scrambled; an OS/2 1.x palette is read whole and the same in
// every run; RLE8, RLE4 and OS/2 2.x files give their pixels, those an RLE stream
// skips transparent; forged streams are refused, overlong runs cut at the row end.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image.h"
#include "stb_bmp_reference.h"

namespace {

using fixtures::BmpHeader;
using fixtures::Bytes;
using fixtures::kBmpRle4;
using fixtures::kBmpRle8;
using fixtures::Rgba;

// Pixels as R, G, B, A rows top-down, the layout stb_image hands back.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

std::optional<Pixels> Ours(const Bytes& file) {
  rastera::DecodedFrame frame;
  if (!rastera::DecodeBmp(file.data(), file.size(), frame)) return std::nullopt;
  Pixels pixels{frame.width, frame.height, frame.bgra};
  for (size_t i = 0; i < pixels.rgba.size(); i += 4) std::swap(pixels.rgba[i], pixels.rgba[i + 2]);
  return pixels;
}

// Where two decodes differ: "" when they agree.
std::string Difference(const std::optional<Pixels>& ours, const std::optional<Pixels>& stb) {
  if (!ours || !stb)
    return std::string("only ") + (ours ? "ours" : stb ? "stb" : "neither") + " decodes";
  if (ours->width != stb->width || ours->height != stb->height) return "sizes differ";
  for (size_t i = 0; i < ours->rgba.size(); ++i)
    if (ours->rgba[i] != stb->rgba[i])
      return "pixel " + std::to_string(i / 4) + " channel " + std::to_string(i % 4) + ": ours " +
             std::to_string(ours->rgba[i]) + ", stb " + std::to_string(stb->rgba[i]);
  return "";
}

std::optional<Pixels> Stb(const Bytes& file) {
  int width = 0, height = 0;
  unsigned char* rgba =
      StbReferenceLoadBmp(file.data(), static_cast<int>(file.size()), &width, &height);
  if (!rgba) return std::nullopt;
  Pixels pixels{width, height, {rgba, rgba + static_cast<size_t>(width) * height * 4}};
  StbReferenceFree(rgba);
  return pixels;
}

// width x height pixels drawn from `colours` distinct colours in a fixed
// pseudo-random order; with alpha, each pixel's alpha varies too.
Rgba Mosaic(int width, int height, int colours, bool alpha = false) {
  std::mt19937 random(static_cast<uint32_t>(width * 1000 + height));
  Rgba picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const uint32_t c = static_cast<uint32_t>(random() % colours) * 0x9E3779B1u;
    picture.pixels.insert(
        picture.pixels.end(),
        {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24),
         static_cast<uint8_t>(alpha ? random() : 255)});
  }
  return picture;
}

uint32_t PixelOffset(const Bytes& bmp) {
  return bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (static_cast<uint32_t>(bmp[13]) << 24);
}

// Every kind that worked through stb_image, on sizes whose rows need padding.
TEST(BmpAgainstStb, SamePixelsOnEveryKindStbReads) {
  struct Kind {
    const char* name;
    int bits;
    bool topDown, bitfields;
    BmpHeader header;
    int colours;
    bool alpha;
    bool scrambleData;  // false where stb_image misreads indexes of the file's palette
  };
  const Kind kinds[] = {
      {"1", 1, false, false, BmpHeader::Windows, 2, false, true},
      {"4 top-down", 4, true, false, BmpHeader::Windows, 16, false, true},
      {"4", 4, false, false, BmpHeader::Windows, 9, false, true},
      {"8", 8, false, false, BmpHeader::Windows, 40, false, true},
      // stb_image leaves the last four of 256 OS/2 1.x entries unread.
      {"8 os2 1.x", 8, false, false, BmpHeader::Os2Core, 40, false, false},
      {"24 os2 1.x", 24, false, false, BmpHeader::Os2Core, 1000, false, true},
      {"16 5-5-5", 16, false, false, BmpHeader::Windows, 1000, false, true},
      {"16 5-6-5 top-down", 16, true, true, BmpHeader::Windows, 1000, false, true},
      {"24", 24, false, false, BmpHeader::Windows, 1000, false, true},
      {"24 top-down", 24, true, false, BmpHeader::Windows, 1000, false, true},
      {"32", 32, false, false, BmpHeader::Windows, 1000, true, true},
      {"32 v4 alpha", 32, false, true, BmpHeader::Windows, 1000, true, true},
  };
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 3}};
  std::mt19937 random(20261215);
  for (const Kind& kind : kinds) {
    for (auto [width, height] : sizes) {
      const Rgba picture = Mosaic(width, height, kind.colours, kind.alpha);
      const Bytes bmp =
          fixtures::Bmp(picture, kind.bits, kind.topDown, kind.bitfields, kind.header);
      const std::string where =
          std::string(kind.name) + " " + std::to_string(width) + "x" + std::to_string(height);
      const std::optional<Pixels> stb = Stb(bmp);
      ASSERT_TRUE(stb) << where;
      EXPECT_EQ(Difference(Ours(bmp), stb), "") << where;
      if (!kind.scrambleData) continue;
      // Any pixel data, also all-zero alpha and indexes past the colours in use.
      const uint32_t dataAt = PixelOffset(bmp);
      for (int round = 0; round < 40; ++round) {
        Bytes scrambled = bmp;
        const uint8_t fill = round == 0 ? 0 : round == 1 ? 0xFF : 0;
        for (size_t at = dataAt; at < scrambled.size(); ++at)
          scrambled[at] = round < 2 ? fill : static_cast<uint8_t>(random());
        std::optional<Pixels> stbScrambled = Stb(scrambled);
        ASSERT_TRUE(stbScrambled) << where;
        // stb_image keeps an alpha of 0 throughout when a mask names it; an
        // invisible picture helps nobody, and our decoder takes it as opaque, as it
        // does the fourth byte of plain 32-bit pixels.
        bool clear = true;
        for (size_t i = 3; i < stbScrambled->rgba.size(); i += 4)
          clear &= stbScrambled->rgba[i] == 0;
        if (clear && kind.bits == 32)
          for (size_t i = 3; i < stbScrambled->rgba.size(); i += 4) stbScrambled->rgba[i] = 255;
        EXPECT_EQ(Difference(Ours(scrambled), stbScrambled), "")
            << where << " scrambled, round " << round;
      }
    }
  }
}

// `extra` bytes inserted at `at`, with the header's size, the pixel offset and the
// file size moved on to match.
Bytes Widened(Bytes bmp, size_t at, const Bytes& extra, uint32_t headerSize) {
  bmp.insert(bmp.begin() + static_cast<long>(at), extra.begin(), extra.end());
  auto add = [&](size_t field, uint32_t value) {
    uint32_t v = bmp[field] | (bmp[field + 1] << 8) | (bmp[field + 2] << 16) |
                 (static_cast<uint32_t>(bmp[field + 3]) << 24);
    v += value;
    for (int i = 0; i < 4; ++i) bmp[field + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  add(2, static_cast<uint32_t>(extra.size()));
  add(10, static_cast<uint32_t>(extra.size()));
  for (int i = 0; i < 4; ++i) bmp[14 + i] = static_cast<uint8_t>(headerSize >> (8 * i));
  return bmp;
}

// The headers that hold the bit masks themselves (52 bytes, which stb_image does
// not read, 56, where it looks for the masks after the header, and version 5) give
// the pixels of the same masks after a 40-byte header or in a version 4 header.
TEST(BmpHeaders, EveryHeaderSizeWithMasksGivesThePixels) {
  const Rgba opaque = Mosaic(7, 5, 1000), alpha = Mosaic(7, 5, 1000, true);
  const Bytes masksAfter = fixtures::Bmp(opaque, 16, false, true);  // 40 bytes, then masks
  const Bytes v4 = fixtures::Bmp(alpha, 32, true, true);
  struct Case {
    const char* name;
    Bytes file;
    const Bytes& reference;
  };
  const Case cases[] = {
      // The masks that followed the 40-byte header now lie inside it.
      {"52 bytes", Widened(masksAfter, 14 + 52, {}, 52), masksAfter},
      {"56 bytes, no alpha mask", Widened(masksAfter, 14 + 52, {0, 0, 0, 0}, 56), masksAfter},
      {"version 5", Widened(v4, 14 + 108, Bytes(16, 0), 124), v4},
  };
  for (const Case& c : cases) {
    const std::optional<Pixels> reference = Stb(c.reference);
    ASSERT_TRUE(reference) << c.name;
    EXPECT_EQ(Difference(Ours(c.file), reference), "") << c.name;
  }
}

// Leaves a pattern on the stack below the caller, where a decoder's locals will lie.
__attribute__((noinline)) void ScribbleStack(uint8_t seed) {
  volatile uint8_t junk[1 << 16];
  for (size_t i = 0; i < sizeof junk; ++i) junk[i] = static_cast<uint8_t>(seed + i * 131);
}

RaColor Entry(int i) {
  return static_cast<RaColor>(i) | static_cast<RaColor>(255 - i) << 8 |
         static_cast<RaColor>(i * 7 % 256) << 16;
}

// An OS/2 1.x palette of 3-byte entries holds all 256 colours; stb_image took the
// last four from uninitialised stack memory.
TEST(BmpOs2Palette, All256EntriesGiveTheSameBytesInTenRuns) {
  std::vector<RaColor> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(Entry(i));
  const Bytes indexes = {0, 1, 2, 127, 252, 253, 254, 255};
  const Bytes bmp = fixtures::BmpFile(BmpHeader::Os2Core, 8, 1, 8, 0, palette, indexes);
  std::vector<uint8_t> first;
  for (int run = 0; run < 10; ++run) {
    ScribbleStack(static_cast<uint8_t>(run * 37));
    RaImagePtr image(RA_DecodeImage(bmp.data(), bmp.size(), true));
    ASSERT_TRUE(image);
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(fixtures::PixelOf(image.get(), x, 0), Entry(indexes[x]))
          << "run " << run << " x " << x;
    if (run == 0) first = image->bgr;
    EXPECT_EQ(image->bgr, first) << "run " << run;
  }
}

const std::vector<RaColor> kColours = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};

// A hand-made file and the pixels it must give, rows top-down: a hex digit is that
// entry of the palette, '#' opaque black (an index past the file's palette), '.'
// transparent (skipped by the RLE stream).
struct Expected {
  const char* name;
  Bytes file;
  std::vector<std::string> rows;
  std::vector<RaColor> palette = kColours;
};

Bytes Rle(int width, int height, int bits, const Bytes& stream,
          BmpHeader header = BmpHeader::Windows) {
  return fixtures::BmpFile(header, width, height, bits, bits == 8 ? kBmpRle8 : kBmpRle4, kColours,
                           stream);
}

std::vector<Expected> ExpectedCases() {
  std::vector<RaColor> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(Entry(i * 16));
  const std::vector<RaColor> two = {kColours[0], kColours[1]};
  std::vector<Expected> cases = {
      {"rle8 runs and end of line", Rle(4, 2, 8, {2, 0, 2, 1, 0, 0, 4, 2, 0, 1}), {"2222", "0011"}},
      {"rle8 odd absolute run and its pad byte",
       Rle(5, 1, 8, {0, 3, 1, 2, 3, 0, 2, 0, 0, 1}),
       {"12300"}},
      {"rle8 delta, early end of line, early end",
       Rle(4, 3, 8, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 1, 3, 0, 1}),
       {"3...", "...2", "1..."}},
      {"rle8 runs past the row end are cut",
       Rle(3, 2, 8, {5, 1, 0, 0, 0, 4, 2, 3, 2, 3, 0, 1}),
       {"232", "111"}},
      {"rle8 delta to the row end",
       Rle(3, 2, 8, {1, 1, 0, 2, 2, 0, 0, 0, 3, 2, 0, 1}),
       {"222", "1.."}},
      {"rle8 rows past the last are dropped", Rle(2, 1, 8, {2, 1, 0, 0, 2, 2, 0, 1}), {"11"}},
      {"rle8 end of bitmap at once", Rle(2, 2, 8, {0, 1}), {"..", ".."}},
      {"rle4 run of two alternating nibbles", Rle(5, 1, 4, {5, 0x12, 0, 1}), {"12121"}},
      {"rle4 absolute runs, odd and padded",
       Rle(5, 2, 4, {0, 5, 0x01, 0x23, 0x30, 0, 0, 0, 0, 3, 0x21, 0x00, 0, 1}),
       {"210..", "01233"}},
      {"rle8 os2 2.x",
       Rle(4, 2, 8, {2, 0, 2, 1, 0, 0, 4, 2, 0, 1}, BmpHeader::Os2Full),
       {"2222", "0011"}},
      {"rle4 os2 2.x", Rle(5, 1, 4, {5, 0x12, 0, 1}, BmpHeader::Os2Full), {"12121"}},
      {"os2 2.x short header, 4 bits",
       fixtures::BmpFile(BmpHeader::Os2Short, 3, 1, 4, 0, kColours, {0x32, 0x10, 0, 0}),
       {"321"}},
      {"palette counted short",
       fixtures::BmpFile(BmpHeader::Windows, 2, 1, 8, 0, two, {1, 5, 0, 0}),
       {"1#"}},
      {"os2 1.x palette shorter than 8 bits",
       fixtures::BmpFile(BmpHeader::Os2Core, 2, 1, 8, 0, sixteen, {0x0F, 200, 0, 0}),
       {"f#"},
       sixteen},
  };
  return cases;
}

TEST(BmpExpected, HandMadeFilesGiveTheirPixels) {
  for (const Expected& c : ExpectedCases()) {
    SCOPED_TRACE(c.name);
    const std::optional<Pixels> pixels = Ours(c.file);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->height, static_cast<int>(c.rows.size()));
    ASSERT_EQ(pixels->width, static_cast<int>(c.rows[0].size()));
    for (int y = 0; y < pixels->height; ++y)
      for (int x = 0; x < pixels->width; ++x) {
        const char want = c.rows[y][x];
        uint8_t rgba[4] = {0, 0, 0, 255};
        if (want == '.') {
          rgba[3] = 0;
        } else if (want != '#') {
          const int index = std::stoi(std::string(1, want), nullptr, 16);
          const RaColor colour = c.palette[index];
          rgba[0] = static_cast<uint8_t>(colour), rgba[1] = static_cast<uint8_t>(colour >> 8);
          rgba[2] = static_cast<uint8_t>(colour >> 16);
        }
        const uint8_t* got = &pixels->rgba[(static_cast<size_t>(y) * pixels->width + x) * 4];
        EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(rgba, rgba + 4))
            << "at " << x << "," << y << " want '" << want << "'";
      }
  }
}

// Skipped pixels are transparent: a picture shows white there, a mask 0.
TEST(BmpExpected, SkippedPixelsFollowTheLoadFlag) {
  const Bytes bmp = Rle(2, 1, 8, {1, 1, 0, 1});
  RaImagePtr picture(RA_DecodeImage(bmp.data(), bmp.size(), true));
  RaImagePtr mask(RA_DecodeImage(bmp.data(), bmp.size(), false));
  ASSERT_TRUE(picture && mask);
  EXPECT_EQ(fixtures::PixelOf(picture.get(), 0, 0), kColours[1]);
  EXPECT_EQ(fixtures::PixelOf(picture.get(), 1, 0), 0xFFFFFFu);
  EXPECT_EQ(fixtures::PixelOf(mask.get(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(fixtures::PixelOf(mask.get(), 1, 0), 0x000000u);
}

Bytes WithLe32(Bytes file, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  return file;
}

TEST(BmpRefused, ForgedAndInconsistentFilesGiveNull) {
  const Bytes good = Rle(4, 2, 8, {2, 0, 2, 1, 0, 0, 4, 2, 0, 1});
  const std::pair<const char*, Bytes> files[] = {
      {"delta past the right edge", Rle(4, 2, 8, {0, 2, 5, 0, 0, 1})},
      {"delta past the last row", Rle(4, 2, 8, {0, 2, 0, 2, 0, 1})},
      {"no end code", Rle(4, 2, 8, {2, 1, 0, 0, 2, 1, 0, 0})},
      {"absolute run cut short", Rle(4, 1, 8, {0, 4, 1, 2})},
      {"RLE8 on 4 bits",
       fixtures::BmpFile(BmpHeader::Windows, 2, 1, 4, kBmpRle8, kColours, {2, 0, 0, 1})},
      {"RLE4 on 8 bits",
       fixtures::BmpFile(BmpHeader::Windows, 2, 1, 8, kBmpRle4, kColours, {2, 0, 0, 1})},
      {"RLE top-down", Rle(2, -1, 8, {2, 0, 0, 1})},
      {"OS/2 2.x Huffman",
       fixtures::BmpFile(BmpHeader::Os2Full, 2, 1, 1, 3, kColours, {0, 0, 0, 0})},
      {"more pixels than the RLE data could fill", Rle(65535, 1024, 8, {0, 1})},
      {"more pixels than the runs could fill", Rle(257, 1, 8, {0, 1})},
      {"unknown header size", WithLe32(good, 14, 20)},
      {"pixels inside the headers", WithLe32(good, 10, 30)},
      {"pixels past the file end", WithLe32(good, 10, static_cast<uint32_t>(good.size() + 1))},
      {"palette image without palette",
       fixtures::BmpFile(BmpHeader::Windows, 1, 1, 8, 0, {}, {0, 0, 0, 0})},
      {"no width", fixtures::BmpFile(BmpHeader::Windows, 0, 1, 24, 0, {}, {0, 0, 0, 0})},
  };
  for (const auto& [name, file] : files) {
    rastera::DecodedFrame frame;
    EXPECT_FALSE(rastera::DecodeBmp(file.data(), file.size(), frame)) << name;
  }
  // Next to them: exactly 128 pixels per byte of RLE data, and the intact file.
  rastera::DecodedFrame frame;
  const Bytes most = Rle(256, 1, 8, {0, 1});
  EXPECT_TRUE(rastera::DecodeBmp(most.data(), most.size(), frame));
  EXPECT_TRUE(rastera::DecodeBmp(good.data(), good.size(), frame));
}

}  // namespace
