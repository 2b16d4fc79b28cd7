// JPEG decoding through libjpeg-turbo. The codec reports errors through our own
// error manager, which jumps back to the phase that called it; nothing is printed
// and the process never exits. A file that ends early counts as corrupt, although
// the codec itself would only warn and pad the image with grey.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "image.h"

namespace rastera {
namespace {

struct JpegErrors {
  jpeg_error_mgr pub;  // first, so the codec's pointer is ours
  std::jmp_buf jump;
  bool truncated;
};

[[noreturn]] void JumpOnError(j_common_ptr codec) {
  std::longjmp(reinterpret_cast<JpegErrors*>(codec->err)->jump, 1);
}

void NoteMessage(j_common_ptr codec, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(codec->err);
  if (level < 0 && errors->pub.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

void DropMessage(j_common_ptr) {}

struct JpegReader {
  jpeg_decompress_struct codec{};
  JpegErrors errors{};
  bool created = false;

  ~JpegReader() { Free(); }
  void Free() {
    if (created) jpeg_destroy_decompress(&codec);
    created = false;
  }
};

// Each phase arms its own jump point and holds only plain data, so a jump skips
// no destructor.
bool StartDecompress(JpegReader& reader, const uint8_t* data, size_t size) {
  reader.codec.err = jpeg_std_error(&reader.errors.pub);
  reader.errors.pub.error_exit = JumpOnError;
  reader.errors.pub.emit_message = NoteMessage;
  reader.errors.pub.output_message = DropMessage;
  if (setjmp(reader.errors.jump)) return false;
  jpeg_create_decompress(&reader.codec);
  reader.created = true;
  // A progressive file keeps every coefficient in memory; the cap turns a forged
  // size into an error instead of an allocation of gigabytes.
  reader.codec.mem->max_memory_to_use = static_cast<long>(MaxPixels() * 8);
  jpeg_mem_src(&reader.codec, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&reader.codec, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeAllowed(reader.codec.image_width, reader.codec.image_height)) return false;
  switch (reader.codec.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK: reader.codec.out_color_space = JCS_CMYK; break;
    default: reader.codec.out_color_space = JCS_EXT_BGRA; break;
  }
  jpeg_start_decompress(&reader.codec);
  return !reader.errors.truncated;
}

bool ReadRows(JpegReader& reader, uint8_t* pixels) {
  if (setjmp(reader.errors.jump)) return false;
  jpeg_decompress_struct& codec = reader.codec;
  const size_t stride = static_cast<size_t>(codec.output_width) * 4;
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = pixels + stride * codec.output_scanline;
    if (jpeg_read_scanlines(&codec, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&codec);
  return !reader.errors.truncated;
}

// CMYK as Adobe writes it is stored inverted (0 = full ink), which the Adobe
// marker tells; without the marker the values are plain ink amounts.
void CmykToBgra(uint8_t* pixels, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + i * 4;
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    p[0] = static_cast<uint8_t>((y * k + 127) / 255);
    p[1] = static_cast<uint8_t>((m * k + 127) / 255);
    p[2] = static_cast<uint8_t>((c * k + 127) / 255);
    p[3] = 255;
  }
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedFrame& frame) {
  JpegReader reader;
  if (!StartDecompress(reader, data, size)) return false;
  const jpeg_decompress_struct& codec = reader.codec;
  if (codec.output_components != 4) return false;
  frame.width = static_cast<int>(codec.output_width);
  frame.height = static_cast<int>(codec.output_height);
  frame.bgra.resize(static_cast<size_t>(frame.width) * frame.height * 4);
  if (!ReadRows(reader, frame.bgra.data())) return false;
  if (codec.out_color_space == JCS_CMYK)
    CmykToBgra(frame.bgra.data(), frame.bgra.size() / 4, codec.saw_Adobe_marker);
  return true;
}

}  // namespace rastera
