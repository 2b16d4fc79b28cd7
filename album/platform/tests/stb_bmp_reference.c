/* stb_image's BMP loader, for the tests only: the layer's own BMP decoder is
   compared with it on the kinds that both read. Built with every function static,
   so that it cannot clash with the layer's copy of stb_image (GIF only), and
   without our warning flags, as third-party code. */
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "stb_bmp_reference.h"

unsigned char* StbReferenceLoadBmp(const unsigned char* data, int size, int* width, int* height) {
  int channels = 0;
  return stbi_load_from_memory(data, size, width, height, &channels, 4);
}

void StbReferenceFree(unsigned char* pixels) { stbi_image_free(pixels); }
