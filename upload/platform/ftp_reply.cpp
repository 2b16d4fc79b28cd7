#include "ftp_reply.h"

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

void MaskSecret(std::string& text, std::string_view secret) {
  if (secret.empty()) return;
  // Word characters: ASCII letters and digits, '_', and the bytes of multi-byte UTF-8
  // characters. A secret that begins (ends) with another character is a token there.
  const auto isWord = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || (c >= '0' && c <= '9') ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  };
  const bool wordStart = isWord(secret.front());
  const bool wordEnd = isWord(secret.back());
  constexpr std::string_view kMask = "****";
  std::size_t at = text.find(secret);
  while (at != std::string::npos) {
    const std::size_t end = at + secret.size();
    const bool startsToken = at == 0 || !wordStart || !isWord(text[at - 1]);
    const bool endsToken = end == text.size() || !wordEnd || !isWord(text[end]);
    if (startsToken && endsToken) {
      text.replace(at, secret.size(), kMask);
      at = text.find(secret, at + kMask.size());
    } else {
      at = text.find(secret, at + 1);
    }
  }
}

}  // namespace ul::net
