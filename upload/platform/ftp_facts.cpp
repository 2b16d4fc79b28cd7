/*
 * Reads what a FEAT reply says about MLST and the facts of one MLST entry, and tells folder type
 * facts apart. ParseFeatures looks for an "mlst" feature line and splits its ';' list of fact
 * names; ParseEntryFacts splits the entry line into its facts and its pathname. Both split lists
 * with NextFact.
 */
#include "ftp_facts.h"

#include <string_view>

#include "ascii_case.h"

namespace ul::net {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes the first fact off a list of facts separated by ';'.
std::string_view NextFact(std::string_view& list) {
  const std::size_t end = list.find(';');
  const std::string_view fact = list.substr(0, end);
  list = end == std::string_view::npos ? "" : list.substr(end + 1);
  return fact;
}

}  // namespace

MachineListing ParseFeatures(const Reply& feat) {
  MachineListing listing;
  if (!feat.IsPositive()) return listing;
  // The first line carries the reply code, so the feature lines start at index 1.
  for (std::size_t i = 1; i < feat.lines.size(); ++i) {
    const std::string_view line = Trimmed(feat.lines[i]);
    const std::size_t blank = line.find(' ');
    // With no blank the whole line is the name, so a bare "MLST" counts as offered with no facts.
    if (AsciiLower(line.substr(0, blank)) != "mlst") continue;
    listing.offered = true;
    std::string_view facts = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    while (!facts.empty()) {
      std::string_view fact = Trimmed(NextFact(facts));
      // "Type*" gives on true and the name "type".
      const bool on = !fact.empty() && fact.back() == '*';
      if (on) fact.remove_suffix(1);
      const std::string name = AsciiLower(fact);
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
    // Only the first line that begins with a blank is looked at; without a space after the facts
    // the reply counts as having no entry.
    if (blank == std::string_view::npos) return false;
    // Cleared only here, so on false `facts` keeps what it held.
    facts = EntryFacts{};
    // The path keeps further spaces: " type=file; my file" gives facts "type=file;" and path "my
    // file".
    facts.path = std::string(entry.substr(blank + 1));
    std::string_view list = entry.substr(0, blank);
    while (!list.empty()) {
      const std::string_view fact = NextFact(list);
      const std::size_t equals = fact.find('=');
      // A fact without '=' is skipped.
      if (equals == std::string_view::npos) continue;
      const std::string name = AsciiLower(fact.substr(0, equals));
      if (name == "type") facts.type = std::string(fact.substr(equals + 1));
      else if (name == "unique") facts.unique = std::string(fact.substr(equals + 1));
    }
    return true;
  }
  return false;
}

bool IsFolderType(const std::string& type) {
  const std::string lower = AsciiLower(type);
  return lower == "dir" || lower == "cdir" || lower == "pdir";
}

}  // namespace ul::net
