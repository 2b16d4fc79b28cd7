// Small text helpers of the album generator: fixed record fields, numbers, placeholder
// replacement, path joining and the file-name pieces of a photo path.
#pragma once

#include <cstdint>
#include <cstring>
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

// Replaces every occurrence of placeholder in text, left to right, comparing bytes exactly;
// the inserted value is not searched again.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value);

// folder + "/" + name, without doubling a "/" that the folder already ends with.
std::string JoinPath(std::string_view folder, std::string_view name);

// True when a and b are equal with the letters A to Z taken without regard to case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The pieces of a photo path: its last component (after the last "\" or "/", or after a
// leading drive letter and colon), split at the last dot into title and extension.
struct PhotoPathParts {
  std::string title;      // "beach" for "C:\Pics\beach.png"
  std::string extension;  // ".png", empty when the name has no dot
};
PhotoPathParts SplitPhotoPath(std::string_view path);

// True for the bytes that a Windows file name cannot hold but a Linux one can, and that
// would break the album's quoted script strings or markup: '"', '<', '>' and control bytes.
bool IsUnsafeNameByte(unsigned char c);

// text with every unsafe byte replaced by '_' (for names of files and script entries).
std::string SafeFileName(std::string_view text);

// text with every unsafe byte written as a character reference (for page text).
std::string EscapeUnsafeForPage(std::string_view text);

}  // namespace album
