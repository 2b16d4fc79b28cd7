// Parser of the directory listings that FTP servers send for LIST: the Unix `ls -l`
// form and the DOS form. Lines of neither form ("total 12", banners, garbage) are not
// entries. Names that could lead a caller out of the listed directory (containing '/')
// are dropped; "." and ".." are kept for the caller to skip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ul::net {

inline constexpr std::size_t kMaxListingBytes = 16 * 1024 * 1024;

struct ListingEntry {
  std::string name;
  bool isDirectory = false;
  std::uint64_t size = 0;
};

// `unparsed`, when given, receives the number of lines that are neither entries nor
// empty nor a leading "total N": a listing with such lines (another language's month
// names, another format) may hold names that the entries do not show.
std::vector<ListingEntry> ParseListing(std::string_view text, std::size_t* unparsed = nullptr);

// One line; false when it is no entry.
bool ParseListingLine(std::string_view line, ListingEntry& entry);

}  // namespace ul::net
