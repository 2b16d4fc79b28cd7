// Letter case of the ASCII letters alone: names on the wire, reply keywords and URL
// schemes compare this way, whatever the locale, and every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace ul::net {

// `text` with the letters A-Z in lower case.
inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace ul::net
