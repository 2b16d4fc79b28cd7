// PNG decoding through libpng: every colour type and depth becomes 8-bit blue,
// green, red, alpha. libpng's errors jump back to the phase that called it and
// its warnings are dropped; nothing is printed.
#include <csetjmp>
#include <cstring>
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

  ~PngReader() { Free(); }
  void Free() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    png = nullptr;
    info = nullptr;
  }
};

// Reads the header and sets the transformations to 8-bit BGRA.
bool ReadHeader(PngReader& reader, int& width, int& height) {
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
  png_set_scale_16(png);
  png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == static_cast<size_t>(width) * 4;
}

bool ReadRows(PngReader& reader, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_read_image(reader.png, rows);
  png_read_end(reader.png, nullptr);
  return true;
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

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedFrame& frame) {
  if (size < 8 || !ChunksFitTheFile(data, size)) return false;
  PngReader reader;
  reader.source = PngSource{data, size, 0};
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, DropWarning);
  if (!reader.png) return false;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return false;
  if (!ReadHeader(reader, frame.width, frame.height)) return false;
  frame.bgra.resize(static_cast<size_t>(frame.width) * frame.height * 4);
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y)
    rows[y] = frame.bgra.data() + static_cast<size_t>(y) * frame.width * 4;
  return ReadRows(reader, rows.data());
}

}  // namespace rastera
