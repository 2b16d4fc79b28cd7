// The transition filter table. The texts are stored in slide lists that the album's own
// page scripts hand to the browser as they are, so they stay byte for byte, quirks
// (blanks before commas and after equals signs) included.
#include "transition_filters.h"

#include <initializer_list>

#include "text_utils.h"

namespace album {

namespace {

struct VariantClose {
  std::uint8_t variant;
  const char* close;
};

struct TransitionFamily {
  const char* name;
  const char* open;          // followed by the duration
  const char* defaultClose;  // for every variant not listed
  std::initializer_list<VariantClose> variants;
};

constexpr const char* kFallback = "progid:DXImageTransform.Microsoft.Wheel(duration=2,spokes=16)";

// In the order the names are compared; the first equal name decides.
const TransitionFamily kFamilies[] = {
    {"Wipe",
     "progid:DXImageTransform.Microsoft.Blinds(duration=",
     ",bands=1, direction='left')",
     {{1, ",bands=1, direction='right')"},
      {2, ",bands=1, direction='up')"},
      {3, ",bands=1, direction='down')"}}},
    {"Clock", "progid:DXImageTransform.Microsoft.RadialWipe(duration=", ")", {}},
    {"Box",
     "progid:DXImageTransform.Microsoft.Iris(irisstyle='SQUARE', duration=",
     ", motion='in')",
     {{9, ", motion='out')"}}},
    {"Split",
     "progid:DXImageTransform.Microsoft.Barn(duration=",
     ", orientation='vertical', motion='out')",
     {{10, ", orientation='horizontal', motion='in')"},
      {11, ", orientation='horizontal', motion='out')"},
      {12, ", orientation='vertical', motion='in')"}}},
    {"Insert",
     "progid:DXImageTransform.Microsoft.Strips(duration=",
     ", motion='leftdown')",
     {{15, ", motion='leftup')"}, {16, ", motion='rightdown')"}, {17, ", motion='rightup')"}}},
    {"Iris",
     "progid:DXImageTransform.Microsoft.Iris(duration=",
     " ,motion='in')",
     {{19, " ,motion='out')"}}},
    {"Spiral",
     "progid:DXImageTransform.Microsoft.Spiral(duration=",
     ",GridSizeX=8,GridSizeY=32)",
     {}},
    {"Blinds",
     "progid:DXImageTransform.Microsoft.Blinds(duration=",
     ",direction='right')",
     {{23, ",direction='down')"}}},
    {"CheckerBoard",
     "progid:DXImageTransform.Microsoft.CheckerBoard(duration=",
     ",direction='right')",
     {{25, ",direction='down')"}}},
    {"Fade", "progid:DXImageTransform.Microsoft.Fade(duration=", ")", {}},
    {"Roll",
     "progid:DXImageTransform.Microsoft.Blinds(duration=",
     ",bands=1, direction= 'left')",
     {}},
};

}  // namespace

std::string TransitionFilterText(std::string_view family, std::uint8_t variant,
                                 std::int32_t duration) {
  for (const TransitionFamily& entry : kFamilies) {
    if (!EqualsIgnoringAsciiCase(family, entry.name)) continue;
    const char* close = entry.defaultClose;
    for (const VariantClose& v : entry.variants) {
      if (v.variant == variant) close = v.close;
    }
    return entry.open + IntToString(duration) + close;
  }
  return kFallback;
}

}  // namespace album
