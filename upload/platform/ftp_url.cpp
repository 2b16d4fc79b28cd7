/*
 * Splits a URL into service, host, port and path: the scheme picks the default port, the authority
 * ends at the first '/', '?' or '#', everything up to its last '@' is dropped, and a bracketed
 * host may hold only hex digits, colons and dots. An unknown but well-formed scheme still parses,
 * with service kOther and port 0 unless the URL names a port.
 */
#include "ftp_url.h"

#include <cctype>
#include <charconv>

#include "ascii_case.h"

namespace ul::net {

namespace {

// A scheme starts with a letter and then holds only letters, digits, '+', '-' and '.'.
bool ValidScheme(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  return true;
}

bool ValidHost(std::string_view host) {
  for (char c : host) {
    const auto u = static_cast<unsigned char>(c);
    // Spaces, control bytes and characters that would split the authority are refused; an empty
    // host passes.
    if (u <= 0x20 || u == 0x7F || c == '/' || c == '@' || c == '[' || c == ']') return false;
  }
  return true;
}

}  // namespace

bool ParseUrl(std::string_view text, ParsedUrl& url) {
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || !ValidScheme(text.substr(0, schemeEnd))) return false;
  const std::string scheme = AsciiLower(text.substr(0, schemeEnd));
  ParsedUrl parsed;
  if (scheme == "ftp") {
    parsed.service = UrlService::kFtp;
    parsed.port = 21;
  } else if (scheme == "http") {
    parsed.service = UrlService::kHttp;
    parsed.port = 80;
  } else if (scheme == "https") {
    parsed.service = UrlService::kHttps;
    parsed.port = 443;
  }

  std::string_view rest = text.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  if (authorityEnd != std::string_view::npos) parsed.path.assign(rest.substr(authorityEnd));
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      port = after.substr(1);
    }
    if (host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return false;
  } else {
    // The first ':' splits, so "h:1:2" gives port "1:2", which the end check below refuses.
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    if (!ValidHost(host)) return false;
  }
  // "h:" leaves the port empty and keeps the scheme's default.
  if (!port.empty()) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return false;
    parsed.port = static_cast<std::uint16_t>(value);
  }
  parsed.host.assign(host);
  url = std::move(parsed);
  return true;
}

}  // namespace ul::net
