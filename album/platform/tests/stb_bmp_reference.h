/* stb_image's BMP loader as a reference for the tests (stb_bmp_reference.c). */
#ifndef ALBUM_PLATFORM_TESTS_STB_BMP_REFERENCE_H
#define ALBUM_PLATFORM_TESTS_STB_BMP_REFERENCE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Pixels as R, G, B, A rows top-down, or null; freed with StbReferenceFree. */
unsigned char* StbReferenceLoadBmp(const unsigned char* data, int size, int* width, int* height);
void StbReferenceFree(unsigned char* pixels);

#ifdef __cplusplus
}
#endif

#endif
