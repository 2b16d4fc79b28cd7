// Assembly of FTP replies from the bytes of the control connection. Kept apart from the
// socket so that it can be tested and fuzzed on its own: it only spots where a reply
// ends (a line "NNN text" ends a reply; "NNN-" opens a multi-line one that ends at the
// first line starting with the same code and a space) and enforces the size bounds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ul::net {

inline constexpr std::size_t kMaxReplyLineBytes = 4096;
inline constexpr std::size_t kMaxReplyLines = 256;
inline constexpr std::size_t kMaxReplyBytes = 64 * 1024;

struct Reply {
  int code = 0;                    // 100..599
  std::vector<std::string> lines;  // without line ends
  // The reply as one text, lines joined with "\n", control characters shown as '?'.
  std::string Text() const;
  bool IsPreliminary() const { return code / 100 == 1; }
  bool IsPositive() const { return code / 100 == 2; }
  bool IsIntermediate() const { return code / 100 == 3; }
};

enum class ReplyParse { kNeedMore, kComplete, kMalformed };

// Looks for one complete reply at the start of `buffered`. On kComplete fills `reply`
// and `consumed` (bytes the reply used, line ends included). kMalformed means the data
// cannot be a reply (no code, a line or reply beyond the bounds, a NUL byte).
ReplyParse ParseReply(std::string_view buffered, Reply& reply, std::size_t& consumed);

// The directory of a PWD reply, read strictly: code 257, the name in double quotes right
// after the code ("" inside stands for one quote), then the end of the line or a space.
// Only an absolute name counts: a relative or empty one would make every later path
// land somewhere else. False when the reply does not have that form.
bool ParseCurrentDirectoryReply(const Reply& reply, std::string& directory);

// Replaces every occurrence of `secret` in `text` with "****", whatever surrounds it
// (overlapping and adjacent occurrences become one mask). A secret that holds '*' is
// masked with another character that it does not hold, so the result never contains
// the secret. Nothing for an empty secret. Done on the raw reply as well, before
// anything rewrites the text, since a password with a control byte no longer matches
// once that byte is shown as '?'.
void MaskSecret(std::string& text, std::string_view secret);

}  // namespace ul::net
