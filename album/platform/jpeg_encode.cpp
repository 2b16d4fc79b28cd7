// Saving as JPEG through libjpeg-turbo, with the same kind of error manager as
// the decoder: errors jump back, nothing is printed, a failed file is removed.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image.h"

namespace rastera {
namespace {

struct JpegErrors {
  jpeg_error_mgr pub;  // first, so the codec's pointer is ours
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr codec) {
  std::longjmp(reinterpret_cast<JpegErrors*>(codec->err)->jump, 1);
}

void DropMessage(j_common_ptr) {}

struct JpegWriter {
  jpeg_compress_struct codec{};
  JpegErrors errors{};
  bool created = false;
  std::FILE* file = nullptr;

  ~JpegWriter() { Free(); }
  void Free() {
    if (created) jpeg_destroy_compress(&codec);
    created = false;
    if (file) std::fclose(file);
    file = nullptr;
  }
};

bool Compress(JpegWriter& writer, const RaImage& image, int quality) {
  writer.codec.err = jpeg_std_error(&writer.errors.pub);
  writer.errors.pub.error_exit = JumpOnError;
  writer.errors.pub.output_message = DropMessage;
  if (setjmp(writer.errors.jump)) return false;
  jpeg_create_compress(&writer.codec);
  writer.created = true;
  jpeg_stdio_dest(&writer.codec, writer.file);
  writer.codec.image_width = static_cast<JDIMENSION>(image.width);
  writer.codec.image_height = static_cast<JDIMENSION>(image.height);
  writer.codec.input_components = 3;
  writer.codec.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&writer.codec);
  jpeg_set_quality(&writer.codec, quality, TRUE);
  if (quality >= 90) {
    // Full chroma resolution: at high quality the subsampling is the visible loss.
    for (int c = 0; c < writer.codec.num_components; ++c)
      writer.codec.comp_info[c].h_samp_factor = writer.codec.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&writer.codec, TRUE);
  const size_t stride = static_cast<size_t>(image.width) * 3;
  while (writer.codec.next_scanline < writer.codec.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.bgr.data()) + stride * writer.codec.next_scanline;
    jpeg_write_scanlines(&writer.codec, &row, 1);
  }
  jpeg_finish_compress(&writer.codec);
  return true;
}

}  // namespace
}  // namespace rastera

int RA_DibToJpeg(RaHandle image, const char* path, uint32_t quality) {
  if (!image || !path) return 0;
  const int clamped = quality < 1 ? 1 : quality > 100 ? 100 : static_cast<int>(quality);
  rastera::JpegWriter writer;
  writer.file = std::fopen(path, "wb");
  if (!writer.file) return 0;
  bool ok = rastera::Compress(writer, *image, clamped);
  ok = std::fflush(writer.file) == 0 && ok;
  ok = std::ferror(writer.file) == 0 && ok;
  const int closed = std::fclose(writer.file);
  writer.file = nullptr;
  if (!ok || closed != 0) {
    std::remove(path);
    return 0;
  }
  return 1;
}
