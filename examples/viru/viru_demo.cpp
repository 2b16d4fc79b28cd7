// An example host: loads libViru.so with dlopen, as a real host does, and resizes a
// 24-bit BMP with every mode, writing one BMP per mode and size.
//
//   viru_demo <libViru.so> <picture.bmp> <output folder>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viru.h"

namespace {

using ResizeFn = decltype(&ZM_ResizeBuffer);

// Rows are packed with no padding, unlike the rows of a BMP file, so the buffer holds exactly 3 *
// width * height bytes.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::vector<unsigned char> pixels;  // top-down rows of 3 * width bytes, B G R
};

// Reads a little-endian 32-bit value; p[3] is widened to uint32_t before the shift so that a top
// byte of 0x80 or more does not shift into the sign bit of an int.
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads an uncompressed 24-bit BMP, bottom-up or top-down.
bool ReadBmp(const std::string& path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file gives an empty vector, which the size check below rejects.
  const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  // The BMP height is signed: a negative height marks a top-down file.
  const auto height = static_cast<std::int32_t>(Le32(&file[22]));
  picture.width = Le32(&file[18]);
  picture.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
  // Byte 28 holds the bits per pixel and bytes 30-33 the compression, which must be 0 (none); both
  // sides are limited to 1..32768 pixels.
  if (file[28] != 24 || Le32(&file[30]) != 0 || picture.width == 0 || picture.width > 1 << 15 ||
      picture.height == 0 || picture.height > 1 << 15)
    return false;
  // File rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
  const std::size_t rowBytes = (std::size_t{picture.width} * 3 + 3) & ~std::size_t{3};
  const std::size_t offset = Le32(&file[10]);
  if (offset + rowBytes * picture.height > file.size()) return false;
  picture.pixels.resize(std::size_t{picture.width} * 3 * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // A bottom-up file stores the top row last: with height 4, picture row 0 comes from stored row
    // 3.
    const std::uint32_t stored = height < 0 ? y : picture.height - 1 - y;
    std::memcpy(&picture.pixels[std::size_t{y} * picture.width * 3],
                &file[offset + stored * rowBytes], std::size_t{picture.width} * 3);
  }
  return true;
}

bool WriteBmp(const std::filesystem::path& path, const Picture& picture) {
  const std::size_t rowBytes = (std::size_t{picture.width} * 3 + 3) & ~std::size_t{3};
  const auto le32 = [](std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  std::vector<unsigned char> out{'B', 'M'};
  // The total file size is the 54-byte header plus the padded rows: width 5 and height 2 give 54 +
  // 2 * 16 = 86.
  le32(out, static_cast<std::uint32_t>(54 + rowBytes * picture.height));
  le32(out, 0);
  // The pixel data starts right after the header at offset 54, and the info header that follows is
  // 40 bytes long.
  le32(out, 54);
  le32(out, 40);
  le32(out, picture.width);
  // A negative height lets the rows be written in memory order.
  le32(out, static_cast<std::uint32_t>(-static_cast<std::int32_t>(picture.height)));  // top-down
  // Two 16-bit fields: one plane and 24 bits per pixel.
  out.insert(out.end(), {1, 0, 24, 0});
  // Compression, image size, both resolutions and both colour counts are all left at 0.
  for (int i = 0; i < 6; ++i) le32(out, 0);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    const auto* row = &picture.pixels[std::size_t{y} * picture.width * 3];
    out.insert(out.end(), row, row + std::size_t{picture.width} * 3);
    // Zero bytes pad each row up to rowBytes.
    out.insert(out.end(), rowBytes - std::size_t{picture.width} * 3, 0);
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // The stream state reports both a failed open and a failed write.
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <libViru.so> <picture.bmp> <output folder>\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  // The export has C++ linkage: its symbol name encodes the parameter list.
  auto resize =
      reinterpret_cast<ResizeFn>(dlsym(library, "_Z15ZM_ResizeBufferPhmmliS_mmmiddddiS_"));
  Picture source;
  if (!resize || !ReadBmp(argv[2], source)) {
    std::fprintf(stderr, "cannot resolve the export or read %s\n", argv[2]);
    return 1;
  }
  const std::filesystem::path folder = argv[3];
  std::filesystem::create_directories(folder);

  struct Mode {
    const char* name;
    int code;
  };
  const Mode modes[] = {{"nearest", ZM_MODE_NEAREST},         {"bilinear", ZM_MODE_BILINEAR},
                        {"bilinear-bg", ZM_MODE_BILINEAR_BG}, {"box", ZM_MODE_BOX},
                        {"box-bg", ZM_MODE_BOX_BG},           {"fields", ZM_MODE_FIELDS}};
  struct Size {
    const char* name;
    double scale;
  };
  const Size sizes[] = {{"enlarged", 2.5}, {"reduced", 1.0 / 3.0}};
  // Given to every mode; the window below reaches outside the source, so the edges show this
  // colour.
  unsigned char background[4] = {200, 120, 40, 0};  // B, G, R, A: a blue-grey frame

  for (const Size& size : sizes)
    for (const Mode& mode : modes) {
      Picture out;
      // The casts truncate: a width of 100 gives 250 when enlarged and 33 when reduced.
      out.width = static_cast<std::uint32_t>(source.width * size.scale);
      out.height = static_cast<std::uint32_t>(source.height * size.scale);
      out.pixels.assign(std::size_t{out.width} * out.height * 3, 0);
      // A window a little larger than the source shows how each mode draws its edges.
      const double step = 1.0 / size.scale * 1.1;
      // The window starts 5% of the source width before the source: -5 for a width of 100, so it
      // runs from -5 to 105. The same margin is used for rows.
      const double margin = -0.05 * source.width;
      // The destination stride is width * 3 bytes because Picture rows carry no padding.
      resize(out.pixels.data(), out.width, out.height, static_cast<long>(out.width) * 3,
             ZM_FMT_RGB24, source.pixels.data(), source.width, source.height,
             std::size_t{source.width} * 3, ZM_FMT_RGB24, margin, step, margin, step, mode.code,
             background);
      const auto path = folder / (std::string(mode.name) + "-" + size.name + ".bmp");
      if (!WriteBmp(path, out)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("%s\n", path.c_str());
    }
  // The library is unloaded only after the last resize call has returned.
  dlclose(library);
  return 0;
}
