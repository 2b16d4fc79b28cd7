// A slow per-pixel model of ZM_ResizeBuffer for the format pairs between the colour
// formats, written from the rules rather than from the drivers: for every destination
// pixel it finds the band and region the pixel lies in and applies that place's formula
// to the source pixels the axis tables name. It shares the axis-table builder with the
// library, nothing else.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <vector>

#include "axis_table.h"
#include "viru.h"

namespace viru::test {

struct PairGeometry {
  int srcFormat, dstFormat;
  std::uint32_t srcWidth, srcHeight, dstWidth, dstHeight;
  std::size_t srcStride;
  std::ptrdiff_t dstStride;
  double srcX, stepX, srcY, stepY;
  int mode;
  bool background;  // false: a null background pointer
};

inline std::ostream& operator<<(std::ostream& os, const PairGeometry& g) {
  return os << "formats " << g.srcFormat << "->" << g.dstFormat << " src " << g.srcWidth << "x"
            << g.srcHeight << " stride " << g.srcStride << " dst " << g.dstWidth << "x"
            << g.dstHeight << " stride " << g.dstStride << " x " << g.srcX << "+" << g.stepX
            << " y " << g.srcY << "+" << g.stepY << " mode " << g.mode << " bg " << g.background;
}

// Bytes per pixel of the model's formats.
inline std::size_t ModelPixelBytes(int format) {
  return format == ZM_FMT_RGB32 ? 4 : format == ZM_FMT_RGB24 ? 3 : 2;
}
inline bool ModelSixteenBit(int format) {
  return format == ZM_FMT_RGB555 || format == ZM_FMT_RGB565;
}

inline std::size_t SourceSize(const PairGeometry& g) {
  return g.srcStride * (g.srcHeight - 1) + ModelPixelBytes(g.srcFormat) * g.srcWidth;
}

// Destination memory: rows |dstStride| apart, the first row at the top for a positive
// stride and at the bottom for a negative one.
struct PairDstLayout {
  std::size_t size;
  std::size_t firstRow;
};
inline PairDstLayout DestinationLayout(const PairGeometry& g) {
  const std::size_t span = static_cast<std::size_t>(std::abs(g.dstStride)) * (g.dstHeight - 1);
  return {span + ModelPixelBytes(g.dstFormat) * g.dstWidth, g.dstStride < 0 ? span : 0};
}

struct ModelAxis {
  std::vector<std::uint32_t> entries;
  std::vector<SrcOffset> offsets;
  AxisBounds bounds;
};
inline ModelAxis BuildModelAxis(std::uint32_t count, std::uint32_t length, std::uint64_t unit,
                                double origin, double step, int mode) {
  ModelAxis a{std::vector<std::uint32_t>(count), std::vector<SrcOffset>(count), {}};
  BuildAxisTable(count, length, a.entries.data(), a.offsets.data(), unit, origin, step, &a.bounds,
                 mode);
  return a;
}

inline int ModelBlend(int a, int b, int w) {
  // a + floor((b - a) * w / 256), with the floor written out for negative products.
  const int product = (b - a) * w;
  const int quotient = product >= 0 ? product / 256 : -((-product + 255) / 256);
  return a + quotient;
}

// The last column lies inside the source: no column reaches the source's last column and
// some column lies at or past its start. Then only the trailing columns, none, form the
// right region, and the last column is drawn like every inner one.
inline bool ModelLastColumnInside(const PairGeometry& g, std::uint32_t lead, std::uint32_t trail) {
  return trail == g.dstWidth && lead < g.dstWidth;
}

// The band of destination row y (0 top, 1 middle, 2 bottom) and the distance from its
// source row to the lower one. In mode 5 the pairs that blend toward the background draw
// a bottom-band row whose source row lies inside the source as a middle-band row of
// weight 0 on that row alone.
struct ModelRowBand {
  int band;
  std::size_t down;
  bool fromSource;
};
inline ModelRowBand ModelBandOf(const PairGeometry& g, const AxisBounds& rows, std::uint32_t y,
                                bool blendingFields) {
  const std::uint32_t bottomBand = std::max(rows.leadCount, rows.trailStart);
  if (y < rows.leadCount) return {0, g.srcStride, false};
  if (y < bottomBand) return {1, g.srcStride, false};
  if (blendingFields && y < rows.fieldRowsEnd[y % 2]) return {1, 0, true};
  return {2, g.srcStride, false};
}

// Where the right region of a pair starts, from the column table's bounds.
inline std::uint32_t ModelRightStart(const PairGeometry& g, std::uint32_t lead,
                                     std::uint32_t trail) {
  const std::uint32_t last = g.dstWidth - 1;
  const bool src32 = g.srcFormat == ZM_FMT_RGB32, dst32 = g.dstFormat == ZM_FMT_RGB32;
  if ((src32 && dst32) || ModelLastColumnInside(g, lead, trail)) return trail;
  if (dst32) return std::min(trail, last);
  if (src32) return std::max(lead, std::min(trail, last));
  return std::min(std::max(lead, std::min(trail, last)), last);
}

// Which destination bytes the model predicts; box modes leave their pixels to the box
// tests and predict only that nothing outside them changes.
struct ModelResult {
  std::vector<unsigned char> bytes;
  std::vector<bool> checked;
};

inline ModelResult ModelResize16(const PairGeometry& g, const unsigned char* src,
                                 const unsigned char* bg, std::vector<unsigned char> dst);

// What the destination must hold after the call, starting from its contents `dst`.
inline ModelResult ModelResize(const PairGeometry& g, const unsigned char* src,
                               const unsigned char* bg, std::vector<unsigned char> dst) {
  if (ModelSixteenBit(g.srcFormat) || ModelSixteenBit(g.dstFormat))
    return ModelResize16(g, src, bg, std::move(dst));
  ModelResult result{std::move(dst), {}};
  result.checked.assign(result.bytes.size(), true);
  const int mode = g.mode;
  if (mode < 0 || mode > 6) return result;  // no tables: nothing is written
  const std::size_t sb = ModelPixelBytes(g.srcFormat), db = ModelPixelBytes(g.dstFormat);
  const bool src32 = sb == 4, dst32 = db == 4;
  const bool same = g.srcFormat == g.dstFormat;
  const PairDstLayout layout = DestinationLayout(g);

  const ModelAxis cols = BuildModelAxis(g.dstWidth, g.srcWidth, sb, g.srcX, g.stepX,
                                        mode == ZM_MODE_FIELDS ? ZM_MODE_BILINEAR : mode);
  const ModelAxis rows =
      BuildModelAxis(g.dstHeight, g.srcHeight, g.srcStride, g.srcY, g.stepY, mode);
  const std::uint32_t lead = cols.bounds.leadCount;
  const std::uint32_t rightStart = ModelRightStart(g, lead, cols.bounds.trailStart);
  // 32 to 32 takes the columns one to one when the window starts at 0.0 and the widths match.
  const bool identity = src32 && dst32 && g.srcX == 0.0 && g.dstWidth == g.srcWidth;
  // Channels the pair computes: the fourth only between two 32-bit formats.
  const int channels = src32 && dst32 ? 4 : 3;

  for (std::uint32_t y = 0; y < g.dstHeight; ++y) {
    unsigned char* out = result.bytes.data() + layout.firstRow + y * g.dstStride;
    const unsigned char* row = src + rows.offsets[y];
    const ModelRowBand rowBand =
        ModelBandOf(g, rows.bounds, y, mode == ZM_MODE_FIELDS && same && src32);
    const int band = rowBand.band;
    const std::size_t down = rowBand.down;
    const std::uint32_t e = rowBand.fromSource ? 0 : rows.entries[y];
    for (std::uint32_t x = 0; x < g.dstWidth; ++x) {
      unsigned char* pixel = out + db * x;
      if (mode == ZM_MODE_BOX || mode == ZM_MODE_BOX_BG) {
        std::fill_n(result.checked.begin() + (pixel - result.bytes.data()), db, false);
        continue;
      }
      // The right region is written last where it overlaps the left.
      const int region = x >= rightStart ? 2 : x < lead ? 0 : 1;
      const unsigned char* p =
          row + (mode == ZM_MODE_NEAREST && g.dstWidth == g.srcWidth ? sb * x : cols.offsets[x]);
      for (int c = 0; c < channels; ++c) {
        const int P = p[c];
        const auto R = [&] { return int{p[sb + c]}; };
        const auto D = [&] { return int{p[down + c]}; };
        const auto DR = [&] { return int{p[down + sb + c]}; };
        const int wc = (cols.entries[x] >> (8 * c)) & 0xFF;
        const int wr = (e >> (8 * c)) & 0xFF;
        const int G = bg[c];
        const auto bilinear = [&] {
          return ModelBlend(ModelBlend(P, R(), wc), ModelBlend(D(), DR(), wc), wr);
        };
        const auto backgroundThenAcross = [&] {
          return ModelBlend(ModelBlend(G, P, wc), ModelBlend(G, D(), wc), wr);
        };
        const auto alongThenBackground = [&] { return ModelBlend(G, ModelBlend(P, R(), wc), wr); };
        int v;
        if (mode == ZM_MODE_NEAREST) {
          v = P;
        } else if (same && src32) {
          // 32 to 32: every interpolating mode blends toward the background.
          if (band != 1) {
            v = region == 1 ? alongThenBackground() : ModelBlend(G, P, (wc * wr) >> 8);
          } else if (region == 0) {
            v = backgroundThenAcross();
          } else if (region == 2) {
            v = ModelBlend(G, ModelBlend(P, D(), wr), wc);
          } else if (identity) {
            const unsigned char* s = row + 4 * std::size_t{x - lead};
            v = ModelBlend(s[c], s[down + c], wr);
          } else if (e == 0) {
            v = ModelBlend(P, R(), wc);
          } else if (e == 0xFFFFFFFFu) {
            v = ModelBlend(D(), DR(), wc);
          } else {
            v = bilinear();
          }
          if (identity && band == 1 && (e == 0 || e == 0xFFFFFFFFu))
            v = row[(e == 0 ? 0 : down) + 4 * std::size_t{x} + c];
        } else if (mode == ZM_MODE_BILINEAR_BG && same) {
          // 24 to 24.
          const bool plainCorner =
              region == 2 && ((y == 0 && band == 0) || (y == g.dstHeight - 1 && band == 2));
          if (plainCorner) v = P;
          else if (band == 1 && region == 1) v = bilinear();
          else if (band == 1 && region == 0) v = backgroundThenAcross();
          else if (band == 1) v = ModelBlend(G, ModelBlend(P, D(), wr), wc);
          else if (region == 1) v = alongThenBackground();
          else v = ModelBlend(G, P, (wc * wr) >> 8);
        } else if (mode == ZM_MODE_BILINEAR_BG) {
          // Between 24-bit and 32-bit: corners in two steps, the top and bottom bands'
          // right regions unblended, the middle band's right region like its left.
          if (band == 1) v = region == 1 ? bilinear() : backgroundThenAcross();
          else if (region == 2) v = P;
          else if (region == 1) v = alongThenBackground();
          else v = ModelBlend(G, ModelBlend(G, P, wc), wr);
        } else {  // the clamp path
          if (band == 1 && region == 1) v = bilinear();
          else if (band == 1) v = ModelBlend(P, D(), wr);
          else if (region == 1) v = ModelBlend(P, R(), wc);
          else v = P;
        }
        pixel[c] = static_cast<unsigned char>(v);
      }
      if (dst32 && !src32) pixel[3] = 0xFF;
    }
  }
  return result;
}

// The pairs with a 16-bit side. A 16-bit word widens to 8-bit channels by a shift alone
// and narrows by dropping low bits; the channels are written here from bit masks.
inline std::array<int, 4> ModelLoad(int format, const unsigned char* p) {
  const int v = p[0] | (p[1] << 8);
  switch (format) {
    case ZM_FMT_RGB555: return {(v & 0x001F) << 3, (v & 0x03E0) >> 2, (v & 0x7C00) >> 7, 0};
    case ZM_FMT_RGB565: return {(v & 0x001F) << 3, (v & 0x07E0) >> 3, (v & 0xF800) >> 8, 0};
    case ZM_FMT_RGB24: return {p[0], p[1], p[2], 0};
    default: return {p[0], p[1], p[2], p[3]};
  }
}

// The fourth channel of an RGB555 word is bit 15: set unless a 32-bit source feeds it.
inline void ModelStore(int format, unsigned char* d, const std::array<int, 4>& ch) {
  int word = 0;
  switch (format) {
    case ZM_FMT_RGB555:
      word = ((ch[3] & 1) << 15) | ((ch[2] & 0xF8) << 7) | ((ch[1] & 0xF8) << 2) | (ch[0] >> 3);
      break;
    case ZM_FMT_RGB565: word = ((ch[2] & 0xF8) << 8) | ((ch[1] & 0xFC) << 3) | (ch[0] >> 3); break;
    default:
      for (std::size_t c = 0; c < ModelPixelBytes(format); ++c)
        d[c] = static_cast<unsigned char>(ch[c]);
      return;
  }
  d[0] = static_cast<unsigned char>(word);
  d[1] = static_cast<unsigned char>(word >> 8);
}

inline ModelResult ModelResize16(const PairGeometry& g, const unsigned char* src,
                                 const unsigned char* bg, std::vector<unsigned char> dst) {
  ModelResult result{std::move(dst), {}};
  result.checked.assign(result.bytes.size(), true);
  int mode = g.mode;
  // A side of one pixel draws every mode as nearest neighbour; no table exists for a
  // mode outside 0-6, so nothing is written.
  if (g.srcWidth == 1 || g.srcHeight == 1 || g.dstWidth == 1 || g.dstHeight == 1) mode = 0;
  if (mode < 0 || mode > 6) return result;
  // No box filter: the box modes are drawn as their bilinear counterparts.
  if (mode == ZM_MODE_BOX) mode = ZM_MODE_BILINEAR;
  if (mode == ZM_MODE_BOX_BG) mode = ZM_MODE_BILINEAR_BG;
  const int sf = g.srcFormat, df = g.dstFormat;
  const std::size_t sb = ModelPixelBytes(sf), db = ModelPixelBytes(df);
  const bool into16 = ModelSixteenBit(df);
  const bool rgb565Pair = sf == ZM_FMT_RGB565 && df == ZM_FMT_RGB565;
  const PairDstLayout layout = DestinationLayout(g);

  const ModelAxis cols = BuildModelAxis(g.dstWidth, g.srcWidth, sb, g.srcX, g.stepX,
                                        mode == ZM_MODE_FIELDS ? ZM_MODE_BILINEAR : mode);
  const ModelAxis rows =
      BuildModelAxis(g.dstHeight, g.srcHeight, g.srcStride, g.srcY, g.stepY, mode);
  const std::uint32_t lead = cols.bounds.leadCount, trail = cols.bounds.trailStart;
  const std::uint32_t last = g.dstWidth - 1;
  std::uint32_t rightStart = trail;  // 32-bit or 16-bit source into 16-bit, and 16 into 32
  if (!ModelLastColumnInside(g, lead, trail)) {
    if (df == ZM_FMT_RGB24) rightStart = std::max(lead, std::min(trail, last));
    if (sf == ZM_FMT_RGB24 && into16) rightStart = std::min(trail, last);
  }
  // Into 24/32-bit pixels, and 565 to 565, modes other than 0 and 2 clamp; into the other
  // 16-bit pairs every mode but 0 blends toward the background.
  const bool clamp =
      mode != ZM_MODE_NEAREST && mode != ZM_MODE_BILINEAR_BG && (!into16 || rgb565Pair);
  const int channels = sf == ZM_FMT_RGB32 && df == ZM_FMT_RGB555 ? 4 : 3;

  for (std::uint32_t y = 0; y < g.dstHeight; ++y) {
    unsigned char* out = result.bytes.data() + layout.firstRow + y * g.dstStride;
    const unsigned char* row = src + rows.offsets[y];
    const ModelRowBand rowBand = ModelBandOf(g, rows.bounds, y, mode == ZM_MODE_FIELDS && !clamp);
    const int band = rowBand.band;
    const std::size_t down = rowBand.down;
    const std::uint32_t e = rowBand.fromSource ? 0 : rows.entries[y];
    for (std::uint32_t x = 0; x < g.dstWidth; ++x) {
      unsigned char* pixel = out + db * x;
      const int region = x >= rightStart ? 2 : x < lead ? 0 : 1;
      const unsigned char* p =
          row + (mode == ZM_MODE_NEAREST && g.dstWidth == g.srcWidth ? sb * x : cols.offsets[x]);
      if (mode == ZM_MODE_NEAREST && sf == ZM_FMT_RGB555 && df == ZM_FMT_RGB555) {
        pixel[0] = p[0];  // the word as it is, bit 15 included
        pixel[1] = p[1];
        continue;
      }
      const auto P = ModelLoad(sf, p);
      const auto R = [&] { return ModelLoad(sf, p + sb); };
      const auto D = [&] { return ModelLoad(sf, p + down); };
      const auto DR = [&] { return ModelLoad(sf, p + down + sb); };
      std::array<int, 4> v{0xFF, 0xFF, 0xFF, 0xFF};
      for (int c = 0; c < channels; ++c) {
        const int wc = (cols.entries[x] >> (8 * c)) & 0xFF;
        int wr = (e >> (8 * c)) & 0xFF;
        // Field pairs into 16-bit pixels: the bottom band's weight is the distance past the
        // last source pair, complemented so that it is the source's share.
        if (mode == ZM_MODE_FIELDS && !clamp && band == 2) wr = 255 - wr;
        const int G = bg[c];
        const bool nearest = mode == ZM_MODE_NEAREST || (clamp && !(band == 1 && region == 1)) ||
                             (rgb565Pair && band != 1 && region == 2);
        if (nearest) {
          v[c] = P[c];
        } else if (band == 1 && region == 1) {
          v[c] = ModelBlend(ModelBlend(P[c], R()[c], wc), ModelBlend(D()[c], DR()[c], wc), wr);
        } else if (band == 1) {
          v[c] = ModelBlend(ModelBlend(G, P[c], wc), ModelBlend(G, D()[c], wc), wr);
        } else if (region == 1) {
          v[c] = ModelBlend(G, ModelBlend(P[c], R()[c], wc), wr);
        } else {
          v[c] = ModelBlend(G, ModelBlend(G, P[c], wc), wr);  // corners, in two steps
        }
      }
      ModelStore(df, pixel, v);
    }
  }
  return result;
}

// A random call: any window around the source, steps that shrink and enlarge, padded
// and unpadded strides of both signs, the row-copy case of mode 0, null and non-null
// backgrounds.
inline PairGeometry RandomPairGeometry(std::mt19937& rng, int srcFormat, int dstFormat,
                                       const std::vector<int>& modes) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  const double steps[] = {0.25, 0.5, 0.75, 1.0, 1.0 / 3, 1.5, 2.0, 2.5, 3.7};
  PairGeometry g{};
  g.srcFormat = srcFormat;
  g.dstFormat = dstFormat;
  g.srcWidth = pick(2, 24);
  g.srcHeight = pick(2, 24);
  g.dstWidth = pick(2, 30);
  g.dstHeight = pick(2, 30);
  if (pick(0, 3) == 0) g.dstWidth = g.srcWidth;  // the row-copy case of mode 0
  g.srcStride = ModelPixelBytes(srcFormat) * g.srcWidth + pick(0, 1) * pick(1, 5);
  g.dstStride = static_cast<std::ptrdiff_t>(ModelPixelBytes(dstFormat) * g.dstWidth +
                                            pick(0, 1) * pick(1, 5)) *
                (pick(0, 1) ? -1 : 1);
  g.stepX = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  g.stepY = pick(0, 1) ? steps[pick(0, 8)] : real(0.1, 4.0);
  g.srcX = pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcWidth;
  g.srcY = pick(0, 2) ? real(-3.0, 3.0) : real(-0.5, 0.5) * g.srcHeight;
  if (pick(0, 5) == 0) g.srcX = pick(0, 1) ? 0.0 : -0.0;  // columns one to one
  g.mode = modes[pick(0, static_cast<int>(modes.size()) - 1)];
  g.background = pick(0, 1);
  return g;
}

}  // namespace viru::test
