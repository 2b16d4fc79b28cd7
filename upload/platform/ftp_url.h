// URL parsing for the connection: "scheme://[user[:password]@]host[:port][/path]".
// A text without "://" is no URL (the caller then tries it with "ftp://" in front).
// Credentials written into the URL are recognised and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ul::net {

enum class UrlService { kFtp, kHttp, kHttps, kOther };

struct ParsedUrl {
  UrlService service = UrlService::kOther;
  std::string host;        // without brackets for an IPv6 literal; may be empty
  std::uint16_t port = 0;  // the scheme's port when the URL names none
  std::string path;
};

// False when the text cannot be parsed: no "://", a bad scheme, a port that is not a
// number from 1 to 65535, or control characters or spaces in the host.
bool ParseUrl(std::string_view text, ParsedUrl& url);

}  // namespace ul::net
