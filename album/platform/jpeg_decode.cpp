// JPEG decoding through libjpeg-turbo, straight into an image (JPEG has no alpha, so
// both load flags give the same pixels). The codec reports errors through our own
// error manager, which jumps back to the phase that called it; nothing is printed
// and the process never exits. A file that ends early counts as corrupt, although
// the codec itself would only warn and pad the image with grey.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "colour_profile.h"
#include "image.h"

namespace rastera {
namespace {

// Progressive and multi-scan files are decoded scan by scan over the whole
// coefficient buffer, so the work grows with the number of scans, not with the
// data: a few megabytes of empty scans cost minutes. Encoders write about ten
// scans, a few dozen with hand-made scripts; past this budget a file is refused.
constexpr int kMaxScans = 100;

// A Huffman-coded block needs at least one bit (its DC code), so a file cannot
// hold more blocks than eight per byte; a header that declares more is forged.
constexpr uint64_t kMaxBlocksPerByte = 8;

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

// Called while the codec takes in the scans of a buffered file.
void LimitScans(j_common_ptr codec) {
  if (codec->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > kMaxScans)
    JumpOnError(codec);
}

struct JpegReader {
  jpeg_decompress_struct codec{};
  JpegErrors errors{};
  jpeg_progress_mgr progress{};
  bool created = false;
  // The embedded colour profile, joined from its markers (malloc'd by the codec).
  JOCTET* profile = nullptr;
  unsigned int profileSize = 0;

  ~JpegReader() { Free(); }
  void Free() {
    if (created) jpeg_destroy_decompress(&codec);
    created = false;
    std::free(profile);
    profile = nullptr;
  }
};

uint64_t BlockCount(const jpeg_decompress_struct& codec) {
  uint64_t blocks = 0;
  for (int c = 0; c < codec.num_components; ++c)
    blocks += uint64_t{codec.comp_info[c].width_in_blocks} * codec.comp_info[c].height_in_blocks;
  return blocks;
}

// The numerator of the scale m/8 to decode at. The codec reduces by dropping each
// block's high frequencies and rebuilding the block on its own, which folds fine
// detail (text, stripes, fabric) into false patterns when its output is about the
// size wanted; the resampler's filter, spanning block edges, removes that detail
// properly, but only when it has a reduction of its own to work over: with a Lanczos-3
// filter a 2x reduction of its own still left about 1 dB of text and stripes behind a
// whole decode's, a 3x one leaves next to nothing. So the codec takes the smallest of
// the scales 1/8, 1/4, 1/2 whose output is still at least three times the need on both
// sides (the codec rounds its output up), and full size when none is.
// The codec's share of the reduction is thereby rounded down on purpose, to a power of
// two: the scales between (3/8, 5/8, 6/8, 7/8) are plain C in libjpeg-turbo where
// these have vector code, and they fold more detail through, so a decode somewhat
// larger beats them in both time and fidelity.
constexpr uint64_t kResamplerShare = 3;

// A wanted side of 0 or less leaves nothing to fit: the decode is whole.
unsigned ScaleFor(JDIMENSION width, JDIMENSION height, int needWidth, int needHeight) {
  if (needWidth <= 0 || needHeight <= 0) return 8;
  const uint64_t wantWidth = kResamplerShare * static_cast<uint64_t>(needWidth);
  const uint64_t wantHeight = kResamplerShare * static_cast<uint64_t>(needHeight);
  for (unsigned m = 1; m < 8; m *= 2) {
    if ((uint64_t{width} * m + 7) / 8 >= wantWidth && (uint64_t{height} * m + 7) / 8 >= wantHeight)
      return m;
  }
  return 8;
}

// Each phase arms its own jump point and holds only plain data, so a jump skips
// no destructor.
bool ReadHeader(JpegReader& reader, const uint8_t* data, size_t size, bool picture) {
  reader.codec.err = jpeg_std_error(&reader.errors.pub);
  reader.errors.pub.error_exit = JumpOnError;
  reader.errors.pub.emit_message = NoteMessage;
  reader.errors.pub.output_message = DropMessage;
  if (setjmp(reader.errors.jump)) return false;
  jpeg_create_decompress(&reader.codec);
  reader.created = true;
  reader.progress.progress_monitor = LimitScans;
  reader.codec.progress = &reader.progress;
  // A progressive file keeps every coefficient in memory; the cap turns a forged
  // size into an error instead of an allocation of gigabytes.
  reader.codec.mem->max_memory_to_use = static_cast<long>(MaxPixels() * 8);
  jpeg_mem_src(&reader.codec, data, static_cast<unsigned long>(size));
  // A colour profile may be split over several APP2 markers; the codec joins them.
  if (picture) jpeg_save_markers(&reader.codec, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&reader.codec, TRUE) != JPEG_HEADER_OK) return false;
  if (!SizeAllowed(reader.codec.image_width, reader.codec.image_height)) return false;
  if (!reader.codec.arith_code && BlockCount(reader.codec) > uint64_t{size} * kMaxBlocksPerByte)
    return false;
  // A profile that does not join up (a marker missing or repeated) is left out.
  if (picture && !jpeg_read_icc_profile(&reader.codec, &reader.profile, &reader.profileSize))
    reader.profile = nullptr, reader.profileSize = 0;
  return true;
}

bool StartDecompress(JpegReader& reader, unsigned scale) {
  jpeg_decompress_struct& codec = reader.codec;
  if (setjmp(reader.errors.jump)) return false;
  switch (codec.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK: codec.out_color_space = JCS_CMYK; break;
    default: codec.out_color_space = JCS_EXT_BGR; break;
  }
  codec.scale_num = scale;
  codec.scale_denom = 8;
  jpeg_start_decompress(&codec);
  return !reader.errors.truncated;
}

// CMYK as Adobe writes it is stored inverted (0 = full ink), which the Adobe
// marker tells; without the marker the values are plain ink amounts.
void CmykToBgr(const uint8_t* from, uint8_t* to, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i, from += 4, to += 3) {
    int c = from[0], m = from[1], y = from[2], k = from[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    to[0] = static_cast<uint8_t>((y * k + 127) / 255);
    to[1] = static_cast<uint8_t>((m * k + 127) / 255);
    to[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// The kind of pixels the codec hands over, as a colour profile must describe them.
ProfiledPixels PixelsOf(const jpeg_decompress_struct& codec) {
  if (codec.out_color_space == JCS_CMYK)
    return codec.saw_Adobe_marker ? ProfiledPixels::kCmykInverted : ProfiledPixels::kCmyk;
  return codec.jpeg_color_space == JCS_GRAYSCALE ? ProfiledPixels::kGrey : ProfiledPixels::kRgb;
}

// BGR rows go straight into the image; CMYK rows pass through cmykRows (16 rows of
// 4 bytes per pixel), are converted (through the profile's transform when there is one)
// and copied. A file found short stops at once.
bool ReadRows(JpegReader& reader, RaImage& image, uint8_t* cmykRows, const SrgbTransform& toSrgb) {
  if (setjmp(reader.errors.jump)) return false;
  jpeg_decompress_struct& codec = reader.codec;
  const size_t width = codec.output_width;
  const bool cmyk = codec.out_color_space == JCS_CMYK;
  JSAMPROW rows[16];
  while (codec.output_scanline < codec.output_height) {
    const JDIMENSION first = codec.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, codec.output_height - first);
    for (JDIMENSION r = 0; r < count; ++r)
      rows[r] = cmyk ? cmykRows + r * width * 4 : image.At(0, static_cast<int>(first + r));
    const JDIMENSION got = jpeg_read_scanlines(&codec, rows, count);
    if (got == 0 || reader.errors.truncated) return false;
    if (cmyk) {
      for (JDIMENSION r = 0; r < got; ++r) {
        uint8_t* to = image.At(0, static_cast<int>(first + r));
        if (toSrgb) toSrgb.Convert(rows[r], to, width);
        else CmykToBgr(rows[r], to, width, codec.saw_Adobe_marker);
      }
    }
  }
  jpeg_finish_decompress(&codec);
  return !reader.errors.truncated;
}

}  // namespace

bool DecodeJpegImage(const uint8_t* data, size_t size, bool picture, const RaNeed& need,
                     Decoded& decoded) {
  JpegReader reader;
  if (!ReadHeader(reader, data, size, picture)) return false;
  const int fullWidth = static_cast<int>(reader.codec.image_width);
  const int fullHeight = static_cast<int>(reader.codec.image_height);
  int wantWidth = fullWidth, wantHeight = fullHeight;
  if (need) need(fullWidth, fullHeight, &wantWidth, &wantHeight);
  const unsigned scale =
      ScaleFor(reader.codec.image_width, reader.codec.image_height, wantWidth, wantHeight);
  if (!StartDecompress(reader, scale)) return false;
  const jpeg_decompress_struct& codec = reader.codec;
  const int wantComponents = codec.out_color_space == JCS_CMYK ? 4 : 3;
  if (codec.output_components != wantComponents) return false;
  RaImagePtr image(
      MakeImage(static_cast<int>(codec.output_width), static_cast<int>(codec.output_height)));
  if (!image) return false;
  std::vector<uint8_t> cmykRows;
  if (wantComponents == 4) cmykRows.resize(size_t{16} * codec.output_width * 4);
  // CMYK becomes BGR here, through its profile when it has one; other pixels keep theirs
  // for IntoSrgb.
  const ProfiledPixels pixels = PixelsOf(codec);
  const bool cmyk = wantComponents == 4;
  const SrgbTransform cmykToSrgb(cmyk ? reader.profile : nullptr, reader.profileSize, pixels);
  if (!ReadRows(reader, *image, cmykRows.data(), cmykToSrgb)) return false;
  if (!cmyk && reader.profile) {
    decoded.profile.assign(reader.profile, reader.profile + reader.profileSize);
    decoded.pixels = pixels;
  }
  decoded.image = std::move(image);
  // Each block of 8 x 8 becomes one of scale x scale: the photo's W columns cover
  // W * scale / 8 output columns exactly.
  decoded.shownWidth = fullWidth * (scale / 8.0);
  decoded.shownHeight = fullHeight * (scale / 8.0);
  decoded.fullWidth = fullWidth, decoded.fullHeight = fullHeight;
  decoded.wantWidth = wantWidth, decoded.wantHeight = wantHeight;
  return true;
}

}  // namespace rastera
