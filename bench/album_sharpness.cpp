// The measuring side of bench/album_sharpness.sh: draws photos whose fine detail aliases
// first (print, hard stripes, a woven fabric) as JPEG and PNG files, and measures how
// close a reduced picture comes to the ideal: the PSNR of a picture against a Lanczos-3
// reduction of the whole photo, computed here in double precision from a whole decode.
//
//   album_sharpness draw FOLDER WIDTH HEIGHT
//   album_sharpness psnr PHOTO PICTURE...
// A picture of the album whose photo does not fill its box (a photo of another shape) lies
// on the box's background: psnr measures the photo's part alone, the rectangle the album
// fits it into (album/picture/geometry.cpp), of the first picture given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

using Pattern = std::function<void(int x, int y, unsigned char* rgb)>;

// Lines of made-up glyphs, dark strokes on paper, 3 pixels a stroke unit.
void Print(int x, int y, unsigned char* rgb) {
  const int ux = x / 3, uy = y / 3, cx = ux / 6, cy = uy / 9, gx = ux % 6, gy = uy % 9;
  bool stroke = false;
  if (gx != 5 && gy < 7) {
    const unsigned glyph =
        (static_cast<unsigned>(cx) * 2654435761u) ^ (static_cast<unsigned>(cy) * 40503u + 0x9E37u);
    stroke = (gy == 0 && (glyph & 1)) || (gy == 3 && (glyph & 2)) || (gy == 6 && (glyph & 4)) ||
             (gx == 0 && (glyph & 8)) || (gx == 4 && (glyph & 16)) || (gx == 2 && (glyph & 32));
  }
  rgb[0] = stroke ? 30 : 240, rgb[1] = stroke ? 25 : 236, rgb[2] = stroke ? 20 : 225;
}

// Hard-edged diagonal stripes 20 pixels apart: blinds, railings.
void Stripes(int x, int y, unsigned char* rgb) {
  const bool dark = (x + 2 * y) % 20 < 10;
  rgb[0] = dark ? 40 : 220, rgb[1] = dark ? 50 : 210, rgb[2] = dark ? 90 : 190;
}

// A woven fabric: threads a few pixels wide in two colours, over and under.
void Fabric(int x, int y, unsigned char* rgb) {
  const double warp = std::sin(2 * std::numbers::pi * x / 5.3);
  const double weft = std::sin(2 * std::numbers::pi * y / 4.7);
  const bool over = ((x / 6) + (y / 6)) % 2 == 0;
  const double v = over ? warp : weft;
  rgb[0] = static_cast<unsigned char>(std::lround(140 + 70 * v));
  rgb[1] = static_cast<unsigned char>(std::lround(90 + 40 * v));
  rgb[2] = static_cast<unsigned char>(std::lround(70 - 30 * v));
}

Picture Draw(int width, int height, const Pattern& pattern) {
  Picture p{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pattern(x, y, &p.rgb[(static_cast<size_t>(y) * width + x) * 3]);
  return p;
}

bool WriteJpeg(const std::string& path, const Picture& p) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = static_cast<JDIMENSION>(p.width);
  codec.image_height = static_cast<JDIMENSION>(p.height);
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, 95, TRUE);  // a good camera's 4:2:0
  jpeg_start_compress(&codec, TRUE);
  for (int y = 0; y < p.height; ++y) {
    JSAMPROW row = const_cast<unsigned char*>(&p.rgb[static_cast<size_t>(y) * p.width * 3]);
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0;
}

bool WritePng(const std::string& path, const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.width);
  image.height = static_cast<png_uint_32>(p.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, p.rgb.data(), 0, nullptr) != 0;
}

bool Read(const std::string& path, Picture& p) {
  if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width), p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct codec{};
  jpeg_error_mgr errors{};
  codec.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&codec);
  jpeg_stdio_src(&codec, file);
  jpeg_read_header(&codec, TRUE);
  codec.out_color_space = JCS_RGB;
  jpeg_start_decompress(&codec);
  p.width = static_cast<int>(codec.output_width), p.height = static_cast<int>(codec.output_height);
  p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = &p.rgb[static_cast<size_t>(codec.output_scanline) * p.width * 3];
    jpeg_read_scanlines(&codec, &row, 1);
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  std::fclose(file);
  return true;
}

double Lanczos3(double x) {
  if (x == 0) return 1;
  if (std::abs(x) >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One axis of the reference: out samples from in, each a normalised Lanczos-3 sum over
// the source samples whose centres lie within 3 output pixels of its centre.
std::vector<std::vector<std::pair<int, double>>> Weights(int in, int out) {
  const double scale = static_cast<double>(in) / out, stretch = std::max(scale, 1.0);
  std::vector<std::vector<std::pair<int, double>>> all(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale;
    double sum = 0;
    for (int s = std::max(0, static_cast<int>(centre - 3 * stretch) - 1);
         s <= std::min(in - 1, static_cast<int>(centre + 3 * stretch) + 1); ++s) {
      const double w = Lanczos3((s + 0.5 - centre) / stretch);
      if (w != 0) all[static_cast<size_t>(i)].emplace_back(s, w), sum += w;
    }
    for (auto& [s, w] : all[static_cast<size_t>(i)]) w /= sum;
  }
  return all;
}

std::vector<double> Reference(const Picture& p, int width, int height) {
  const auto columns = Weights(p.width, width), rows = Weights(p.height, height);
  std::vector<double> between(static_cast<size_t>(width) * p.height * 3);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < width; ++x)
      for (const auto& [s, w] : columns[static_cast<size_t>(x)])
        for (int c = 0; c < 3; ++c)
          between[(static_cast<size_t>(y) * width + x) * 3 + c] +=
              w * p.rgb[(static_cast<size_t>(y) * p.width + s) * 3 + c];
  std::vector<double> out(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (const auto& [s, w] : rows[static_cast<size_t>(y)])
      for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
        out[static_cast<size_t>(y) * width * 3 + i] +=
            w * between[static_cast<size_t>(s) * width * 3 + i];
  for (double& v : out) v = std::clamp(std::round(v), 0.0, 255.0);
  return out;
}

// The album's rectangle for a photo in a box (sides rounded down, centred).
Picture FittedPart(const Picture& box, int photoWidth, int photoHeight) {
  const int64_t bw = box.width, bh = box.height;
  int64_t nw = photoWidth, nh = photoHeight;
  if (photoWidth > bw || photoHeight > bh) {
    if (bw * photoHeight > bh * photoWidth) nw = bh * photoWidth / photoHeight, nh = bh;
    else nw = bw, nh = bw * photoHeight / photoWidth;
  }
  const int64_t left = (bw - nw) / 2, top = (bh - nh) / 2;
  Picture part{static_cast<int>((nw + bw) / 2 - left), static_cast<int>((nh + bh) / 2 - top), {}};
  for (int y = 0; y < part.height; ++y) {
    const auto* row = &box.rgb[(static_cast<size_t>(top + y) * box.width + left) * 3];
    part.rgb.insert(part.rgb.end(), row, row + static_cast<size_t>(part.width) * 3);
  }
  return part;
}

double Psnr(const std::vector<double>& reference, const Picture& p) {
  double sum = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    const double d = reference[i] - p.rgb[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(reference.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "draw") == 0) {
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const std::pair<const char*, Pattern> patterns[] = {
        {"text", Print}, {"stripes", Stripes}, {"fabric", Fabric}};
    for (const auto& [name, pattern] : patterns) {
      const Picture p = Draw(width, height, pattern);
      const std::string base = std::string(argv[2]) + "/" + name;
      if (!WriteJpeg(base + ".jpg", p) || !WritePng(base + ".png", p)) return 1;
    }
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "psnr") == 0) {
    Picture photo;
    if (!Read(argv[2], photo)) return 1;
    std::vector<double> reference;
    int width = 0, height = 0;
    for (int i = 3; i < argc; ++i) {
      Picture p;
      if (!Read(argv[i], p)) return 1;
      if (i == 3) p = FittedPart(p, photo.width, photo.height);
      if (p.width != width || p.height != height) {
        width = p.width, height = p.height;
        reference = Reference(photo, width, height);
      }
      std::printf("%s%.1f", i > 3 ? " " : "", Psnr(reference, p));
    }
    std::printf("\n");
    return 0;
  }
  std::fprintf(stderr, "usage: %s draw FOLDER WIDTH HEIGHT | psnr PHOTO PICTURE...\n", argv[0]);
  return 2;
}
