// The vector twins of the drivers' row kernels, row converters and the 32-bit identity
// path's vertical blend. A twin is found by the index its caller already has (the pair
// and the kind of kernel), never by comparing function addresses: identical-code folding
// may give kernels of different pairs one address.
#include "pixel_formats.h"
#include "row_kernel_kind.h"
#include "vector_kernels.h"

namespace viru::simd {

RowKernelFn TwinOf(const VectorKernels& kernels, RowKernelKind kind, int pair) {
  switch (kind) {
    case RowKernelKind::kCorner:
    case RowKernelKind::kCornerInTwoSteps:
    case RowKernelKind::kAlongThenBackground:
    case RowKernelKind::kBackgroundThenAcross:
    case RowKernelKind::kAcrossThenBackground:
    case RowKernelKind::kVertical: return kernels.edge[EdgeIndexOf(kind)][pair];
    case RowKernelKind::kBilinear: return kernels.bilinear[pair];
    case RowKernelKind::kHorizontal: return kernels.horizontal[pair];
    case RowKernelKind::kNearest: return kernels.nearest[pair];
    case RowKernelKind::kCopyWords: return kernels.copyWords;
  }
  return nullptr;
}

RowKernelFn FasterRowKernel(const VectorKernels& kernels, const RowKernelRef& kernel) {
  if (kernel.scalar == nullptr) return nullptr;
  const RowKernelFn twin = TwinOf(kernels, kernel.kind, kernel.pair);
  return twin != nullptr ? twin : kernel.scalar;
}

RowConverterFn FasterRowConverter(const VectorKernels& kernels, int pair, RowConverterFn scalar) {
  // Equal formats copy their rows and have no converter twin.
  const RowConverterFn twin = kernels.convertRow[pair];
  return twin != nullptr ? twin : scalar;
}

RowVertDirectFn FasterRowVertDirect(const VectorKernels& kernels, int pair,
                                    RowVertDirectFn scalar) {
  // Only the 32-bit identity path has this shortcut.
  const RowVertDirectFn twin = kernels.vertDirect32To32;
  return pair == PairIndexOf(ColourFormat::kRgb32, ColourFormat::kRgb32) && twin != nullptr
             ? twin
             : scalar;
}

}  // namespace viru::simd
