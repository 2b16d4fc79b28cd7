#include "ftp_reply.h"

#include <algorithm>

namespace ul::net {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that starts with three digits and then a space, a dash or nothing;
// -1 otherwise. `*separator` receives the fourth character or '\0'.
int LineCode(std::string_view line, char* separator) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return -1;
  const char next = line.size() > 3 ? line[3] : '\0';
  if (next != ' ' && next != '-' && next != '\0') return -1;
  *separator = next;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

}  // namespace

std::string Reply::Text() const {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      text += (u < 0x20 && c != '\t') || u == 0x7F ? '?' : c;
    }
  }
  return text;
}

ReplyParse ParseReply(std::string_view buffered, Reply& reply, std::size_t& consumed) {
  Reply partial;
  int openCode = -1;  // code of an open multi-line reply
  std::size_t position = 0;
  while (position < buffered.size()) {
    const std::size_t end = buffered.find('\n', position);
    const std::size_t lineEnd = end == std::string_view::npos ? buffered.size() : end;
    std::string_view line = buffered.substr(position, lineEnd - position);
    if (line.size() > kMaxReplyLineBytes + 1) return ReplyParse::kMalformed;
    if (line.find('\0') != std::string_view::npos) return ReplyParse::kMalformed;
    if (end == std::string_view::npos) break;  // an unfinished line
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxReplyLineBytes) return ReplyParse::kMalformed;
    position = end + 1;
    if (position > kMaxReplyBytes) return ReplyParse::kMalformed;

    char separator = '\0';
    const int code = LineCode(line, &separator);
    if (openCode < 0) {
      if (code < 100 || code > 599) return ReplyParse::kMalformed;
      partial.code = code;
      partial.lines.emplace_back(line);
      if (separator != '-') {
        reply = std::move(partial);
        consumed = position;
        return ReplyParse::kComplete;
      }
      openCode = code;
      continue;
    }
    partial.lines.emplace_back(line);
    if (partial.lines.size() > kMaxReplyLines) return ReplyParse::kMalformed;
    if (code == openCode && separator != '-') {
      reply = std::move(partial);
      consumed = position;
      return ReplyParse::kComplete;
    }
  }
  if (buffered.size() > kMaxReplyBytes) return ReplyParse::kMalformed;
  return ReplyParse::kNeedMore;
}

bool ParseCurrentDirectoryReply(const Reply& reply, std::string& directory) {
  constexpr int kPathCreated = 257;
  constexpr std::string_view kLead = "257 \"";
  if (reply.code != kPathCreated || reply.lines.empty()) return false;
  const std::string& line = reply.lines.front();
  if (line.compare(0, kLead.size(), kLead) != 0) return false;
  std::string name;
  std::size_t i = kLead.size();
  for (; i < line.size(); ++i) {
    if (line[i] != '"') {
      name += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      name += '"';
      ++i;
    } else {
      break;
    }
  }
  if (i >= line.size()) return false;  // no closing quote
  if (i + 1 < line.size() && line[i + 1] != ' ') return false;
  if (name.empty() || name.front() != '/') return false;
  directory = std::move(name);
  return true;
}

namespace {

// The character of the mask: one the secret does not hold, so that no mask, alone or
// with the text around it, can spell the secret again. 0 when the secret holds every
// printable character.
char MaskCharacter(std::string_view secret) {
  for (const char c : std::string_view("*#~%+=")) {
    if (secret.find(c) == std::string_view::npos) return c;
  }
  for (char c = '!'; c <= '~'; ++c) {
    if (secret.find(c) == std::string_view::npos) return c;
  }
  return '\0';
}

}  // namespace

void MaskSecret(std::string& text, std::string_view secret) {
  if (secret.empty() || text.find(secret) == std::string::npos) return;
  const char maskCharacter = MaskCharacter(secret);
  if (maskCharacter == '\0') {
    // No character is free: the occurrences go without a mark. Each pass shortens the
    // text, so the passes end.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret))
      text.erase(at, secret.size());
    return;
  }
  // Every byte that any occurrence covers, overlapping ones included; each run of
  // covered bytes becomes one mask. The text outside the runs holds no occurrence (each
  // would have been covered), and the mask's character is not in the secret, so no
  // occurrence can span a mask either.
  std::vector<bool> covered(text.size(), false);
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 1))
    std::fill(covered.begin() + static_cast<std::ptrdiff_t>(at),
              covered.begin() + static_cast<std::ptrdiff_t>(at + secret.size()), true);
  const std::string mask(4, maskCharacter);
  std::string masked;
  masked.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!covered[i]) masked += text[i];
    else if (i == 0 || !covered[i - 1]) masked += mask;
  }
  text = std::move(masked);
}

}  // namespace ul::net
