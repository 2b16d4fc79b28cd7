// PNG decoding through libpng, straight into an image: every colour type and depth
// becomes 8-bit blue, green, red, and alpha where the file has any. Rows go into the
// image as they are decoded, without a frame of the whole picture in between: an
// opaque file is decoded into the image itself, and a picture with alpha passes
// through one row. Only a mask with alpha, and an interlaced picture with alpha,
// need the whole frame first. A picture's iCCP profile goes with it, for IntoSrgb. libpng's errors
// jump back to the phase that called it and its warnings are dropped; nothing is printed.
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include <png.h>

#include "image.h"

namespace rastera {
namespace {

constexpr png_alloc_size_t kMaxChunkBytes = 8000000;
constexpr png_uint_32 kMaxChunkCount = 1000;
constexpr uint64_t kMaxDeflateRatio = 1032;

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "file ends early");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void DropWarning(png_structp, png_const_charp) {}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngSource source{};
  int colorType = 0;  // the file's own, before the transformations

  ~PngReader() { Free(); }
  void Free() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
  }
};

// Reads the header and sets the transformations to 8-bit BGR, or BGRA when the file
// has alpha (an alpha channel or a transparent colour), which alpha then tells.
bool ReadHeader(PngReader& reader, int& width, int& height, bool& alpha) {
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  // Limits on what chunks may allocate, libpng's own suggested defaults and far
  // above what a photo's text or colour profile needs (ChunksFitTheFile comes first).
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxChunkCount);
  png_set_read_fn(png, &reader.source, ReadFromMemory);
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  if (!SizeAllowed(width, height)) return false;
  // Deflate expands at most about 1032 times, so the rest of the file must hold at
  // least that share of the raw rows; a header that declares more is forged, and
  // is refused before its pixels are allocated.
  const uint64_t rawBytes =
      uint64_t{png_get_rowbytes(png, info) + 1} * static_cast<uint64_t>(height);
  if (uint64_t{reader.source.size - reader.source.offset} * kMaxDeflateRatio < rawBytes)
    return false;
  const int colorType = png_get_color_type(png, info);
  reader.colorType = colorType;
  alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_scale_16(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // A palette with a transparent colour expands to RGBA; other types without an
  // alpha channel get an opaque one.
  if (alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(width) * (alpha ? 4 : 3);
}

bool ReadRows(PngReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  png_read_end(reader.png, nullptr);
  return true;
}

// BGRA pixels composed onto white, as a picture shows its transparency.
void OntoWhite(const uint8_t* from, uint8_t* to, size_t count) {
  for (size_t i = 0; i < count; ++i, from += 4, to += 3)
    for (int c = 0; c < 3; ++c) to[c] = Blend(from[c], 255, from[3]);
}

// A picture with alpha, not interlaced: each row passes through one BGRA row buffer.
bool ReadRowsOntoWhite(PngReader& reader, RaImage& image, uint8_t* row) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  for (int y = 0; y < image.height; ++y) {
    png_read_row(reader.png, row, nullptr);
    OntoWhite(row, image.At(0, y), static_cast<size_t>(image.width));
  }
  png_read_end(reader.png, nullptr);
  return true;
}

// A whole BGRA frame into the image: a picture composes it onto white; a mask with
// any pixel that is not fully opaque becomes its alpha in grey, and a wholly opaque
// one keeps its colours.
void FrameIntoImage(const uint8_t* frame, RaImage& image, bool picture) {
  const size_t count = static_cast<size_t>(image.width) * image.height;
  if (picture) return OntoWhite(frame, image.bgr.data(), count);
  bool transparent = false;
  for (size_t i = 0; i < count && !transparent; ++i) transparent = frame[i * 4 + 3] != 255;
  uint8_t* to = image.bgr.data();
  for (size_t i = 0; i < count; ++i, frame += 4, to += 3)
    for (int c = 0; c < 3; ++c) to[c] = transparent ? frame[3] : frame[c];
}

// libpng allocates some chunks (text, Exif) at their declared length before it
// reads them, so a 200-byte file declaring a 2 GB chunk asks for 2 GB. Every
// chunk up to the end marker must lie within the file.
bool ChunksFitTheFile(const uint8_t* data, size_t size) {
  size_t at = 8;  // after the signature
  while (size - at >= 12) {
    const uint64_t length =
        (uint64_t{data[at]} << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return false;  // no end marker: the file is cut short
}

// A picture's embedded profile, with the kind of pixels it must describe.
void KeepProfile(const PngReader& reader, Decoded& decoded) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (!png_get_iCCP(reader.png, reader.info, &name, &compression, &profile, &profileSize)) return;
  decoded.profile.assign(profile, profile + profileSize);
  const bool grey = (reader.colorType & PNG_COLOR_MASK_COLOR) == 0;
  decoded.pixels = grey ? ProfiledPixels::kGrey : ProfiledPixels::kRgb;
}

}  // namespace

bool DecodePngImage(const uint8_t* data, size_t size, bool picture, Decoded& decoded) {
  if (size < 8 || !ChunksFitTheFile(data, size)) return false;
  PngReader reader;
  reader.source = PngSource{data, size, 0};
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, DropWarning);
  if (!reader.png) return false;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return false;
  int width = 0, height = 0;
  bool alpha = false;
  if (!ReadHeader(reader, width, height, alpha)) return false;
  RaImagePtr image(MakeImage(width, height));
  if (!image) return false;
  const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
  const bool interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
  if (alpha && picture && !interlaced) {
    std::vector<uint8_t> row(rowBytes);
    if (!ReadRowsOntoWhite(reader, *image, row.data())) return false;
    KeepProfile(reader, decoded);
    decoded.image = std::move(image);
    return true;
  }
  // Opaque files land in the image itself; the others in a whole frame first.
  std::vector<uint8_t> frame(alpha ? rowBytes * static_cast<size_t>(height) : 0);
  uint8_t* const first = alpha ? frame.data() : image->bgr.data();
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = first + static_cast<size_t>(y) * rowBytes;
  if (!ReadRows(reader, rows.data())) return false;
  if (alpha) FrameIntoImage(frame.data(), *image, picture);
  if (picture) KeepProfile(reader, decoded);
  decoded.image = std::move(image);
  return true;
}

}  // namespace rastera
