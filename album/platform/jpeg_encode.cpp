// Saving as JPEG through libjpeg-turbo, with the same kind of error manager as
// the decoder: errors jump back, nothing is printed. The file is written under a
// temporary name and renamed over its own only when whole (replace_file.h).
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image.h"
#include "replace_file.h"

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

  ~JpegWriter() { Free(); }
  void Free() {
    if (created) jpeg_destroy_compress(&codec);
    created = false;
  }
};

bool Compress(JpegWriter& writer, const RaImage& image, int quality, std::FILE* file) {
  writer.codec.err = jpeg_std_error(&writer.errors.pub);
  writer.errors.pub.error_exit = JumpOnError;
  writer.errors.pub.output_message = DropMessage;
  if (setjmp(writer.errors.jump)) return false;
  jpeg_create_compress(&writer.codec);
  writer.created = true;
  jpeg_stdio_dest(&writer.codec, file);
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

RaFileResult RA_DibToJpegFile(RaHandle image, const char* path, uint32_t quality) {
  if (!image || !path || image->width > kRaMaxJpegSide || image->height > kRaMaxJpegSide)
    return RaFileResult::kNotCreated;
  const int clamped = quality < 1 ? 1 : quality > 100 ? 100 : static_cast<int>(quality);
  try {
    rastera::JpegWriter writer;
    // An encoder that fails with its stream intact (memory) made no file worth the
    // name; only bytes the file did not take mean a full disk.
    bool encoderFailed = false;
    const rastera::FileWrite result = rastera::WriteFileReplacing(path, [&](std::FILE* file) {
      const bool compressed = rastera::Compress(writer, *image, clamped, file);
      encoderFailed = !compressed && std::ferror(file) == 0;
      return compressed;
    });
    switch (result) {
      case rastera::FileWrite::kWritten: return RaFileResult::kWritten;
      case rastera::FileWrite::kNotCreated: return RaFileResult::kNotCreated;
      case rastera::FileWrite::kNotWritten:
        return encoderFailed ? RaFileResult::kNotCreated : RaFileResult::kNotWritten;
    }
    return RaFileResult::kNotCreated;
  } catch (...) {
    return RaFileResult::kNotCreated;
  }
}

int RA_DibToJpeg(RaHandle image, const char* path, uint32_t quality) {
  return RA_DibToJpegFile(image, path, quality) == RaFileResult::kWritten ? 1 : 0;
}
