// The tables that the per-target sources define, for target_choice.cpp alone. They exist
// only in builds for x86-64 (VIRU_X86_TARGETS), where CMake compiles those sources.
#pragma once

#include "vector_kernels.h"

namespace viru::simd {

#if defined(VIRU_X86_TARGETS)
extern const VectorKernels kSse2Kernels;
extern const VectorKernels kAvx2Kernels;
#endif

}  // namespace viru::simd
