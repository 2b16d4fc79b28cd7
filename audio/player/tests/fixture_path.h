// Where the committed audio fixtures lie (made by scripts/make-audio-fixtures).
#pragma once

#include <string>

namespace player_test {

inline std::string Fixture(const char* name) { return std::string(PLAYER_FIXTURES) + "/" + name; }

}  // namespace player_test
