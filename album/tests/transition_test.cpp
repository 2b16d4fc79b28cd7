// The transition filter table: every family with every variant it knows, its default and
// the fallback.
#include <gtest/gtest.h>

#include <string>

#include "transition_filters.h"

namespace {

constexpr const char* kP = "progid:DXImageTransform.Microsoft.";

TEST(TransitionFilter, EveryFamilyAndVariant) {
  struct Case {
    const char* name;
    int variant;
    int duration;
    std::string expected;
  } cases[] = {
      {"Wipe", 0, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='left')"},
      {"Wipe", 1, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='right')"},
      {"Wipe", 2, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='up')"},
      {"Wipe", 3, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='down')"},
      {"Wipe", 4, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='left')"},
      {"Wipe", 255, 2, std::string(kP) + "Blinds(duration=2,bands=1, direction='left')"},
      {"Clock", 0, 4, std::string(kP) + "RadialWipe(duration=4)"},
      {"Clock", 200, 4, std::string(kP) + "RadialWipe(duration=4)"},
      {"Box", 8, 1, std::string(kP) + "Iris(irisstyle='SQUARE', duration=1, motion='in')"},
      {"Box", 9, 1, std::string(kP) + "Iris(irisstyle='SQUARE', duration=1, motion='out')"},
      {"Box", 0, 1, std::string(kP) + "Iris(irisstyle='SQUARE', duration=1, motion='in')"},
      {"Split", 10, 3, std::string(kP) + "Barn(duration=3, orientation='horizontal', motion='in')"},
      {"Split", 11, 3,
       std::string(kP) + "Barn(duration=3, orientation='horizontal', motion='out')"},
      {"Split", 12, 3, std::string(kP) + "Barn(duration=3, orientation='vertical', motion='in')"},
      {"Split", 13, 3, std::string(kP) + "Barn(duration=3, orientation='vertical', motion='out')"},
      {"Split", 200, 3, std::string(kP) + "Barn(duration=3, orientation='vertical', motion='out')"},
      {"Insert", 14, 5, std::string(kP) + "Strips(duration=5, motion='leftdown')"},
      {"Insert", 15, 5, std::string(kP) + "Strips(duration=5, motion='leftup')"},
      {"Insert", 16, 5, std::string(kP) + "Strips(duration=5, motion='rightdown')"},
      {"Insert", 17, 5, std::string(kP) + "Strips(duration=5, motion='rightup')"},
      {"Insert", 0, 5, std::string(kP) + "Strips(duration=5, motion='leftdown')"},
      {"Iris", 18, 6, std::string(kP) + "Iris(duration=6 ,motion='in')"},
      {"Iris", 19, 6, std::string(kP) + "Iris(duration=6 ,motion='out')"},
      {"Iris", 9, 6, std::string(kP) + "Iris(duration=6 ,motion='in')"},
      {"Spiral", 0, 3, std::string(kP) + "Spiral(duration=3,GridSizeX=8,GridSizeY=32)"},
      {"Spiral", 77, 3, std::string(kP) + "Spiral(duration=3,GridSizeX=8,GridSizeY=32)"},
      {"Blinds", 22, 7, std::string(kP) + "Blinds(duration=7,direction='right')"},
      {"Blinds", 23, 7, std::string(kP) + "Blinds(duration=7,direction='down')"},
      {"Blinds", 25, 7, std::string(kP) + "Blinds(duration=7,direction='right')"},
      {"CheckerBoard", 24, 8, std::string(kP) + "CheckerBoard(duration=8,direction='right')"},
      {"CheckerBoard", 25, 8, std::string(kP) + "CheckerBoard(duration=8,direction='down')"},
      {"CheckerBoard", 23, 8, std::string(kP) + "CheckerBoard(duration=8,direction='right')"},
      {"Fade", 0, 1, std::string(kP) + "Fade(duration=1)"},
      {"Fade", 9, 1, std::string(kP) + "Fade(duration=1)"},
      {"Roll", 0, 9, std::string(kP) + "Blinds(duration=9,bands=1, direction= 'left')"},
      {"Roll", 3, 9, std::string(kP) + "Blinds(duration=9,bands=1, direction= 'left')"},
      // Names in any letter case; negative durations keep their sign.
      {"wIPE", 3, -5, std::string(kP) + "Blinds(duration=-5,bands=1, direction='down')"},
      {"CHECKERBOARD", 25, 0, std::string(kP) + "CheckerBoard(duration=0,direction='down')"},
      {"fade", 0, 2147483647, std::string(kP) + "Fade(duration=2147483647)"},
      // Anything else, the empty name and names with blanks included: the fixed fallback.
      {"", 0, 5, std::string(kP) + "Wheel(duration=2,spokes=16)"},
      {"Wipe ", 1, 5, std::string(kP) + "Wheel(duration=2,spokes=16)"},
      {" Fade", 1, 5, std::string(kP) + "Wheel(duration=2,spokes=16)"},
      {"Dissolve", 1, 5, std::string(kP) + "Wheel(duration=2,spokes=16)"},
      {"F\xc3\xa1"
       "de",
       1, 5, std::string(kP) + "Wheel(duration=2,spokes=16)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(album::TransitionFilterText(c.name, static_cast<uint8_t>(c.variant), c.duration),
              c.expected)
        << c.name << " " << c.variant;
  }
}

}  // namespace
