/*
 * Turns the text of a LIST reply into entries. ParseListing cuts it into lines; ParseListingLine
 * takes a line as DOS form when it starts with a digit and as Unix form otherwise. The Unix parser
 * finds the date (month, day, time or year) and takes the token before it as the size and what
 * follows it as the name; the DOS parser reads date, time, then "<DIR>" or a size. AcceptName
 * drops names holding '/' or NUL.
 */
#include "ftp_listing.h"

#include <array>
#include <charconv>

namespace ul::net {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

bool ParseSize(std::string_view text, std::uint64_t& size) {
  if (!AllDigits(text)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // A size above the largest 64-bit value gives an error, so that line is not an entry.
  return error == std::errc() && end == text.data() + text.size();
}

// Splits off the next whitespace-separated token; `rest` keeps what follows the token,
// including the whitespace run after it.
std::string_view NextToken(std::string_view& rest) {
  std::size_t start = 0;
  while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  const std::string_view token = rest.substr(start, end - start);
  // `rest` keeps the whitespace after the token, so ParseUnixLine can check for the single
  // separator before a name.
  rest.remove_prefix(end);
  return token;
}

bool IsMonth(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() != 3) return false;
  for (std::string_view month : kMonths) {
    bool same = true;
    // OR with 0x20 lowers ASCII letters, so "JAN" and "Jan" both match.
    for (std::size_t i = 0; i < 3; ++i) same = same && (token[i] | 0x20) == month[i];
    if (same) return true;
  }
  return false;
}

bool IsClockOrYear(std::string_view token) {
  // Four digits read as a year ("2023"); otherwise digits on both sides of a colon ("12:00").
  if (token.size() == 4) return AllDigits(token);
  const std::size_t colon = token.find(':');
  return colon != std::string_view::npos && colon > 0 && AllDigits(token.substr(0, colon)) &&
         AllDigits(token.substr(colon + 1));
}

bool AcceptName(std::string_view name, ListingEntry& entry) {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  entry.name.assign(name);
  return true;
}

// "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name"; group or link count may be
// missing, so the fields are found from the date: size, month, day, time or year.
bool ParseUnixLine(std::string_view line, ListingEntry& entry) {
  std::string_view rest = line;
  const std::string_view mode = NextToken(rest);
  if (mode.size() < 10 || std::string_view("-dlbcps").find(mode[0]) == std::string_view::npos)
    return false;
  std::string_view previous;
  // The month must be among the next eight tokens after the mode.
  for (int field = 0; field < 8 && !rest.empty(); ++field) {
    const std::string_view token = NextToken(rest);
    if (!IsMonth(token)) {
      previous = token;
      continue;
    }
    std::string_view afterMonth = rest;
    const std::string_view day = NextToken(afterMonth);
    const std::string_view clock = NextToken(afterMonth);
    // A month-like token without a day and a time or year after it, such as a group named "may",
    // is taken as an ordinary field.
    if (!AllDigits(day) || day.size() > 2 || !IsClockOrYear(clock)) {
      previous = token;
      continue;
    }
    // For "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name" `previous` is "4096", so the size is
    // 4096 and the name is "name".
    if (!ParseSize(previous, entry.size)) return false;
    // One separator before the name; further spaces belong to it.
    if (afterMonth.empty() || afterMonth[0] != ' ') return false;
    std::string_view name = afterMonth.substr(1);
    entry.isDirectory = mode[0] == 'd';
    if (mode[0] == 'l') {
      const std::size_t arrow = name.find(" -> ");
      // "link -> target" keeps "link"; the size is the link's own.
      if (arrow != std::string_view::npos) name = name.substr(0, arrow);
    }
    return AcceptName(name, entry);
  }
  return false;
}

// "01-31-24  09:15PM       <DIR>          name" or "... 1234 name".
bool ParseDosLine(std::string_view line, ListingEntry& entry) {
  std::string_view rest = line;
  const std::string_view date = NextToken(rest);
  const std::string_view clock = NextToken(rest);
  const std::string_view kind = NextToken(rest);
  // The size check comes first, so date[2] is within range.
  if (date.size() < 8 || !IsDigit(date[0]) || (date[2] != '-' && date[2] != '/')) return false;
  if (clock.size() < 4 || !IsDigit(clock[0]) || clock.find(':') == std::string_view::npos)
    return false;
  if (kind == "<DIR>") {
    entry.isDirectory = true;
    entry.size = 0;
  } else if (ParseSize(kind, entry.size)) {
    entry.isDirectory = false;
  } else {
    return false;
  }
  std::size_t start = 0;
  while (start < rest.size() && (rest[start] == ' ' || rest[start] == '\t')) ++start;
  // Leading whitespace is skipped, so a DOS name loses any leading spaces but keeps trailing ones.
  return AcceptName(rest.substr(start), entry);
}

}  // namespace

bool ParseListingLine(std::string_view line, ListingEntry& entry) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return false;
  // Reset so that no field from an earlier use of `entry` survives.
  entry = ListingEntry{};
  // A Unix mode starts with a letter or '-', never with a digit.
  if (IsDigit(line[0])) return ParseDosLine(line, entry);
  return ParseUnixLine(line, entry);
}

std::vector<ListingEntry> ParseListing(std::string_view text, std::size_t* unparsed) {
  std::vector<ListingEntry> entries;
  std::size_t notUnderstood = 0;
  bool firstLine = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is still parsed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ListingEntry entry;
    if (ParseListingLine(line, entry)) {
      entries.push_back(std::move(entry));
    } else {
      // ParseListingLine stripped the '\r' only in its own copy.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Only a first line counts as a total; "total " without a number is counted as not
      // understood.
      const bool total = firstLine && line.substr(0, 6) == "total " && AllDigits(line.substr(6));
      // Empty lines, such as a trailing one, are not counted.
      if (!line.empty() && !total) ++notUnderstood;
    }
    firstLine = false;
  }
  if (unparsed != nullptr) *unparsed = notUnderstood;
  return entries;
}

}  // namespace ul::net
