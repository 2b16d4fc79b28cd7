// The box downscalers of the four 24/32-bit format pairs as the rest of the library sees
// them: each pair's head, which its format-pair driver calls with a BoxJob, and each
// pair's row dispatcher, which only its head calls (declared here for tests and
// benchmarks). Everything else in box/ is internal to the units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "axis_table.h"
#include "box_job.h"
#include "box_unit.h"

namespace viru {

// A row dispatcher: one run of `count` destination pixels whose boxes are `height` rows
// high; a height of 0 or above 16 writes nothing.
using BoxRowFn = void (*)(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                          const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                          std::uint32_t height);

// The box family of one unit: its head, which writes the destination of a ZM_MODE_BOX
// (edgeBlend 0) or ZM_MODE_BOX_BG job, and its row dispatcher, which only the head calls.
// Each pair's source (box_resize_*.cpp) instantiates it for its unit.
template <BoxUnit kUnit>
struct BoxFamily {
  static void Resize(BoxJob job);
  static void Row(unsigned char* dst, const unsigned char* srcRow, const SrcOffset* offsets,
                  const std::uint32_t* widths, std::uint32_t count, std::size_t srcStride,
                  std::uint32_t height);
};

// The heads, as the drivers name them.
inline constexpr auto& BoxResize24To24 = BoxFamily<kBox24To24>::Resize;
inline constexpr auto& BoxResize24To32 = BoxFamily<kBox24To32>::Resize;
inline constexpr auto& BoxResize32To24 = BoxFamily<kBox32To24>::Resize;
inline constexpr auto& BoxResize32To32 = BoxFamily<kBox32To32>::Resize;
// The row dispatchers, for tests and benchmarks.
inline constexpr auto& BoxRow24To24 = BoxFamily<kBox24To24>::Row;
inline constexpr auto& BoxRow24To32 = BoxFamily<kBox24To32>::Row;
inline constexpr auto& BoxRow32To24 = BoxFamily<kBox32To24>::Row;
inline constexpr auto& BoxRow32To32 = BoxFamily<kBox32To32>::Row;

}  // namespace viru
