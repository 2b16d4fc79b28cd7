// The browser transition filter of a slide, from its family name and variant code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace album {

// The filter text for family name (ASCII letters in any case), variant code and duration;
// an unknown name gives the fixed fallback filter.
std::string TransitionFilterText(std::string_view family, std::uint8_t variant,
                                 std::int32_t duration);

}  // namespace album
