#include "ftp_facts.h"

#include <string_view>

namespace ul::net {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

MachineListing ParseFeatures(const Reply& feat) {
  MachineListing listing;
  if (!feat.IsPositive()) return listing;
  for (std::size_t i = 1; i < feat.lines.size(); ++i) {
    const std::string_view line = Trimmed(feat.lines[i]);
    const std::size_t blank = line.find(' ');
    if (Lower(line.substr(0, blank)) != "mlst") continue;
    listing.offered = true;
    std::string_view facts = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    while (!facts.empty()) {
      const std::size_t end = facts.find(';');
      std::string_view fact = Trimmed(facts.substr(0, end));
      facts = end == std::string_view::npos ? "" : facts.substr(end + 1);
      const bool on = !fact.empty() && fact.back() == '*';
      if (on) fact.remove_suffix(1);
      const std::string name = Lower(fact);
      if (name == "type") {
        listing.typeOffered = true;
        listing.typeOn = on;
      } else if (name == "unique") {
        listing.uniqueOffered = true;
        listing.uniqueOn = on;
      }
    }
  }
  return listing;
}

bool ParseEntryFacts(const Reply& mlst, EntryFacts& facts) {
  // The entry is the line that begins with a blank: "facts; pathname".
  for (std::size_t i = 1; i < mlst.lines.size(); ++i) {
    const std::string& line = mlst.lines[i];
    if (line.empty() || line.front() != ' ') continue;
    const std::string_view entry = std::string_view(line).substr(1);
    const std::size_t blank = entry.find(' ');
    if (blank == std::string_view::npos) return false;
    facts = EntryFacts{};
    facts.path = std::string(entry.substr(blank + 1));
    std::string_view list = entry.substr(0, blank);
    while (!list.empty()) {
      const std::size_t end = list.find(';');
      const std::string_view fact = list.substr(0, end);
      list = end == std::string_view::npos ? "" : list.substr(end + 1);
      const std::size_t equals = fact.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string name = Lower(fact.substr(0, equals));
      if (name == "type") facts.type = std::string(fact.substr(equals + 1));
      else if (name == "unique") facts.unique = std::string(fact.substr(equals + 1));
    }
    return true;
  }
  return false;
}

bool IsFolderType(const std::string& type) {
  const std::string lower = Lower(type);
  return lower == "dir" || lower == "cdir" || lower == "pdir";
}

}  // namespace ul::net
