// The drivers from 16-bit to 24-bit and 32-bit pixels. Modes 1, 5 and 6 take the clamp
// path, which shows the nearest source pixel in every region but the middle band's
// centre; mode 2 blends every edge toward the background, all four corners included, on
// every row of its bands. Every path into a 32-bit pixel writes its fourth byte 0xFF.
#include "box_modes_as_bilinear.h"
#include "drivers.h"
#include "pair_driver.h"
#include "row_kernels_16.h"

namespace viru {

constexpr PairDriver kPair555To24{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb24,
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow555To24,
    .gather = RowNearest555To24,
    .clamp = {{RowNearest555To24, RowNearest555To24, RowNearest555To24},
              {RowNearest555To24, RowBilinear555To24, RowNearest555To24},
              {RowNearest555To24, RowNearest555To24, RowNearest555To24}},
    .background = {{RowEdgeTopLeft555To24, RowEdgeTopCenter555To24, RowEdgeTopRight555To24},
                   {RowEdgeMiddleLeft555To24, RowBilinear555To24, RowEdgeMiddleRight555To24},
                   {RowEdgeBottomLeft555To24, RowEdgeBottomCenter555To24,
                    RowEdgeBottomRight555To24}},
};

constexpr PairDriver kPair555To32{
    .src = ColourFormat::kRgb555,
    .dst = ColourFormat::kRgb32,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow555To32,
    .gather = RowNearest555To32,
    .clamp = {{RowNearest555To32, RowNearest555To32, RowNearest555To32},
              {RowNearest555To32, RowBilinear555To32, RowNearest555To32},
              {RowNearest555To32, RowNearest555To32, RowNearest555To32}},
    .background = {{RowEdgeTopLeft555To32, RowEdgeTopCenter555To32, RowEdgeTopRight555To32},
                   {RowEdgeMiddleLeft555To32, RowBilinear555To32, RowEdgeMiddleRight555To32},
                   {RowEdgeBottomLeft555To32, RowEdgeBottomCenter555To32,
                    RowEdgeBottomRight555To32}},
};

constexpr PairDriver kPair565To24{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb24,
    // The last column in the right region, which never starts before the left one
    // ends: when every column lies before the source the right region is empty.
    .rightStart = &RightStartRaised,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow565To24,
    .gather = RowNearest565To24,
    .clamp = {{RowNearest565To24, RowNearest565To24, RowNearest565To24},
              {RowNearest565To24, RowBilinear565To24, RowNearest565To24},
              {RowNearest565To24, RowNearest565To24, RowNearest565To24}},
    .background = {{RowEdgeTopLeft565To24, RowEdgeTopCenter565To24, RowEdgeTopRight565To24},
                   {RowEdgeMiddleLeft565To24, RowBilinear565To24, RowEdgeMiddleRight565To24},
                   {RowEdgeBottomLeft565To24, RowEdgeBottomCenter565To24,
                    RowEdgeBottomRight565To24}},
};

constexpr PairDriver kPair565To32{
    .src = ColourFormat::kRgb565,
    .dst = ColourFormat::kRgb32,
    // The trailing columns only.
    .rightStart = &RightStartTrailing,
    .paths = {Path::kNearest, Path::kClamp, Path::kBackground, Path::kClamp, Path::kBackground,
              Path::kClamp, Path::kClamp},
    .equalWidthRow = &ConvertRow565To32,
    .gather = RowNearest565To32,
    .clamp = {{RowNearest565To32, RowNearest565To32, RowNearest565To32},
              {RowNearest565To32, RowBilinear565To32, RowNearest565To32},
              {RowNearest565To32, RowNearest565To32, RowNearest565To32}},
    .background = {{RowEdgeTopLeft565To32, RowEdgeTopCenter565To32, RowEdgeTopRight565To32},
                   {RowEdgeMiddleLeft565To32, RowBilinear565To32, RowEdgeMiddleRight565To32},
                   {RowEdgeBottomLeft565To32, RowEdgeBottomCenter565To32,
                    RowEdgeBottomRight565To32}},
};

void Resize555To24(const ResizeRequest& request) {
  RunPairDriver(kPair555To24, BoxModesAsBilinear(request));
}

void Resize555To32(const ResizeRequest& request) {
  RunPairDriver(kPair555To32, BoxModesAsBilinear(request));
}

void Resize565To24(const ResizeRequest& request) {
  RunPairDriver(kPair565To24, BoxModesAsBilinear(request));
}

void Resize565To32(const ResizeRequest& request) {
  RunPairDriver(kPair565To32, BoxModesAsBilinear(request));
}

}  // namespace viru
