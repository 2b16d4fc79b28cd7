// The vector twins of the scalar row kernels, found by the scalar kernel's address: the
// drivers keep naming their scalar kernels and ask here once per call.
#include <array>

#include "pixel_formats.h"
#include "row_kernel.h"
#include "row_kernels_16.h"
#include "vector_kernels.h"

namespace viru::simd {
namespace {

struct Twins {
  RowKernelFn bilinear, horizontal, nearest;
  RowKernelFn edge[kEdgeKernelCount];  // by EdgeKernelIndex
};

template <class Src, class Dst>
constexpr Twins TwinsOf() {
  using K = row::Kernels<Src, Dst>;
  return {K::kBilinear,
          K::kHorizontal,
          K::kNearest,
          {K::kCorner, K::kCornerInTwoSteps, K::kAlongThenBackground, K::kBackgroundThenAcross,
           K::kAcrossThenBackground, K::kVertical}};
}

template <class Src>
constexpr std::array<Twins, 4> TwinsFrom() {
  return {TwinsOf<Src, Rgb24>(), TwinsOf<Src, Rgb32>(), TwinsOf<Src, Rgb565>(),
          TwinsOf<Src, Rgb555>()};
}

// Indexed [source][destination] in the order of ColourFormat.
constexpr std::array<std::array<Twins, 4>, 4> kScalarKernels = {
    TwinsFrom<Rgb24>(), TwinsFrom<Rgb32>(), TwinsFrom<Rgb565>(), TwinsFrom<Rgb555>()};

}  // namespace

RowKernelFn FasterRowKernel(RowKernelFn scalar) {
  const VectorKernels& kernels = ChosenKernels();
  if (scalar == &RowCopyPixels<2>) return kernels.copyWords != nullptr ? kernels.copyWords : scalar;
  for (int src = 0; src < 4; ++src) {
    for (int dst = 0; dst < 4; ++dst) {
      const Twins& twins = kScalarKernels[src][dst];
      const int pair = src * 4 + dst;
      RowKernelFn faster = nullptr;
      if (scalar == twins.bilinear) faster = kernels.bilinear[pair];
      if (scalar == twins.horizontal) faster = kernels.horizontal[pair];
      if (scalar == twins.nearest) faster = kernels.nearest[pair];
      for (int edge = 0; edge < kEdgeKernelCount; ++edge) {
        if (scalar == twins.edge[edge]) faster = kernels.edge[edge][pair];
      }
      if (faster != nullptr) return faster;
    }
  }
  return scalar;
}

}  // namespace viru::simd
