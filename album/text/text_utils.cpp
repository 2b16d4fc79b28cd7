// Text helpers of the album generator.
#include "text_utils.h"

#include <algorithm>

namespace album {

// The text comes from std::to_string, so INT32_MIN gives "-2147483648" with no special case.
std::string IntToString(std::int32_t n) { return std::to_string(n); }

// Works in two passes over non-overlapping matches: the first counts them and sizes the result,
// the second copies the text between matches. For example, "a<&X&>b<&X&>c" has 2 hits of 5 bytes,
// so with value "1" the size is 13 - 10 + 2 = 5, giving "a1b1c".
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder would match at every position, so the text is left as it is.
  if (placeholder.empty()) return;
  std::size_t hits = 0;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + placeholder.size()))
    ++hits;
  if (hits == 0) return;
  // Sizes in 64 bits: hits times a long value can pass any 32-bit or even size_t bound.
  const unsigned __int128 size =
      static_cast<unsigned __int128>(text.size() - hits * placeholder.size()) +
      static_cast<unsigned __int128>(hits) * value.size();
  // Throwing here, before any copy, leaves text exactly as the caller passed it.
  if (size > kMaxAlbumText) throw AlbumTextTooLarge();
  std::string result;
  result.reserve(static_cast<std::size_t>(size));
  std::size_t from = 0;
  // Each search resumes after the matched placeholder in the source text, never inside an inserted
  // value, so a value holding the placeholder is not replaced again.
  for (std::size_t hit; (hit = text.find(placeholder, from)) != std::string::npos;
       from = hit + placeholder.size()) {
    result.append(text, from, hit - from);
    result.append(value);
  }
  if (from == 0) return;  // nothing found: text stays as it is
  result.append(text, from, std::string::npos);
  text = std::move(result);
}

void AppendBounded(std::string& text, std::string_view piece) {
  // The min keeps the subtraction from wrapping if text is already at the bound. At kMaxAlbumText
  // - 2 bytes, "bb" fits exactly; a following "c" needs 1 byte with 0 left and throws.
  if (piece.size() > kMaxAlbumText - std::min(text.size(), kMaxAlbumText))
    throw AlbumTextTooLarge();
  text.append(piece);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder also gets the slash, so ("", "a.htm") gives "/a.htm".
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only A to Z are folded; bytes from 0x80 up must match exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

PhotoPathParts SplitPhotoPath(std::string_view path) {
  const std::size_t sep = path.rfind('/');
  // Only '/' separates folders, so "C:\\Pics\\beach.png" keeps its backslashes and colon in the
  // title.
  const std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
  // The last dot decides, so "cat.1.jpeg" gives title "cat.1", and ".hidden" gives an empty title
  // with extension ".hidden".
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

bool IsUnsafeNameByte(unsigned char c) {
  // The zero byte is caught by c < 0x20; strchr would otherwise match the string's terminator.
  return c < 0x20 || (c != 0 && std::strchr("\"*:<>?|\\", c) != nullptr);
}

std::string CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  // Back up over continuation bytes (10xxxxxx) to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte, which rules out
    // overlong forms, surrogates and code points past U+10FFFF (RFC 3629's table).
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short by the end of text is rejected before its bytes are read.
    if (text.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string UrlEncodeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  url.reserve(name.size());
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // All other ASCII, spaces and brackets included, is copied as it is; for example, 0xE9 becomes
    // "%E9".
    if (byte >= 0x80 || c == '%' || c == '#' || c == '&') {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    } else {
      url += c;
    }
  }
  return url;
}

std::string SafeFileName(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    if (IsUnsafeNameByte(static_cast<unsigned char>(c))) c = '_';
  }
  return safe;
}

std::string EscapeUnsafeForPage(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      escaped += "&amp;";
    } else if (byte >= 0x20 && c != '"' && c != '<' && c != '>') {
      escaped += c;
    } else if (c == '"') {
      escaped += "&quot;";
    } else if (c == '<') {
      escaped += "&lt;";
    } else if (c == '>') {
      escaped += "&gt;";
    } else {
      // Control bytes become decimal references, so '\n' gives "&#10;".
      escaped += "&#" + std::to_string(byte) + ";";
    }
  }
  return escaped;
}

}  // namespace album
