// Small text helpers of the album generator: fixed record fields, numbers, placeholder
// replacement, path joining and the file-name pieces of a photo path.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace album {

// A fixed-size text field of a host record: up to the first zero byte, and never more than
// the field holds, since a host may fill all of it without a terminator.
template <std::size_t N>
std::string FixedText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Decimal text of a signed 32-bit number: minus sign when negative, no padding.
std::string IntToString(std::int32_t n);

// No album text (page, cell table, script) may grow past this: a template holding a
// placeholder many times would otherwise multiply a page into gigabytes.
inline constexpr std::size_t kMaxAlbumText = std::size_t{64} << 20;

// Thrown when a text of the album would grow past kMaxAlbumText.
struct AlbumTextTooLarge : std::length_error {
  AlbumTextTooLarge() : std::length_error("album text too large") {}
};

// Replaces every occurrence of placeholder in text, left to right, comparing bytes exactly;
// the inserted value is not searched again. Throws AlbumTextTooLarge, before it builds
// anything, when the result would be larger than kMaxAlbumText.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value);

// text += piece, or AlbumTextTooLarge when text would grow past kMaxAlbumText.
void AppendBounded(std::string& text, std::string_view piece);

// folder + "/" + name, without doubling a "/" that the folder already ends with.
std::string JoinPath(std::string_view folder, std::string_view name);

// True when a and b are equal with the letters A to Z taken without regard to case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The pieces of a photo path: its last component (after the last "/": on Linux only "/"
// separates folders, and "\" or a colon are bytes of a name), split at the last dot into
// title and extension.
struct PhotoPathParts {
  std::string title;      // "beach" for "/pics/beach.png"
  std::string extension;  // ".png", empty when the name has no dot
};
PhotoPathParts SplitPhotoPath(std::string_view path);

// True for the bytes that a Windows file name cannot hold but a Linux one can: control
// bytes and '"', '*', ':', '<', '>', '?', '|', '\\'. Some would break the album's quoted
// script strings or markup, '?' would end a URL's path, and a browser reads '\\' in a
// URL as a folder separator (and a script string as an escape).
bool IsUnsafeNameByte(unsigned char c);

// text with every unsafe byte replaced by '_' (for names of files and script entries).
std::string SafeFileName(std::string_view text);

// The longest file name a Linux file system takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The first at most maxBytes bytes of text, cut before a UTF-8 sequence that would not
// fit whole.
std::string CutAtCharacter(std::string_view text, std::size_t maxBytes);

// True when text is well-formed UTF-8: no stray continuation byte, no sequence cut
// short, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

// A file name as a relative URL resolves it back to its bytes: '%', '#', '&' and every
// byte from 0x80 up written as %XX (upper-case hex). '%' and '#' would be read as an
// escape and a fragment, '&' as the start of a character reference in an attribute, and
// non-ASCII bytes would be re-encoded from the page's code page.
std::string UrlEncodeName(std::string_view name);

// text with '&', '"', '<', '>' and control bytes written as character references (for
// page text).
std::string EscapeUnsafeForPage(std::string_view text);

}  // namespace album
