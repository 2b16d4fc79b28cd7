// Text helpers: numbers, placeholders, joining, file titles and unsafe name bytes.
#include <gtest/gtest.h>

#include <string>

#include "photo_page_converter.h"
#include "text_utils.h"

namespace {

using album::JoinPath;
using album::ReplaceAll;

TEST(IntToString, DecimalWithSign) {
  EXPECT_EQ(album::IntToString(0), "0");
  EXPECT_EQ(album::IntToString(-5), "-5");
  EXPECT_EQ(album::IntToString(2147483647), "2147483647");
  EXPECT_EQ(album::IntToString(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(album::MakePageName(12, "page"), "page12.htm");
}

TEST(FixedText, StopsAtTheFieldEndWithoutTerminator) {
  char field[260];
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(album::FixedText(field), std::string(260, 'x'));
  field[3] = '\0';
  EXPECT_EQ(album::FixedText(field), "xxx");
}

TEST(ReplaceAll, Cases) {
  struct Case {
    std::string text, placeholder, value, expected;
  } cases[] = {
      {"a<&X&>b<&X&>c", "<&X&>", "1", "a1b1c"},
      {"<&X&><&X&>", "<&X&>", "<&X&>", "<&X&><&X&>"},  // the value is not searched again
      {"<&x&>", "<&X&>", "1", "<&x&>"},                // case matters
      {"no placeholder", "<&X&>", "1", "no placeholder"},
      {"<&X&&X&>", "<&X&>", "", "<&X&&X&>"},
      {"<<&X&>>", "<&X&>", "\\\"&<", "<\\\"&<>"},  // values go in unescaped
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.placeholder, c.value);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(JoinPath, OneSlashBetweenFolderAndName) {
  EXPECT_EQ(JoinPath("out", "a.htm"), "out/a.htm");
  EXPECT_EQ(JoinPath("out/", "a.htm"), "out/a.htm");
  EXPECT_EQ(JoinPath("/", "a.htm"), "/a.htm");
  EXPECT_EQ(JoinPath("", "a.htm"), "/a.htm");
}

TEST(PhotoPath, TitleAndExtension) {
  struct Case {
    const char* path;
    const char* title;
    const char* withExtension;
  } cases[] = {
      {"/home/me/pics/beach.png", "beach", "beach.png"},
      {"pics\\sub/cat.1.jpeg", "cat.1", "cat.1.jpeg"},
      // Only '/' separates folders: a backslash or a colon is part of the name.
      {"/pics/a\\b.png", "a\\b", "a\\b.png"},
      {"C:\\Pics\\beach.png", "C:\\Pics\\beach", "C:\\Pics\\beach.png"},
      {"C:beach.png", "C:beach", "C:beach.png"},
      {"/pics/noext", "noext", "noext"},
      {"/pics.d/noext", "noext", "noext"},
      {"beach.png", "beach", "beach.png"},
      {"/pics/.hidden", "", ".hidden"},
      {"/pics/dir/", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(album::SplitPhotoPath(c.path).title, c.title) << c.path;
    EXPECT_EQ(album::CPhotoPageConverter::GetPhotoTitle(c.path), c.withExtension) << c.path;
  }
}

TEST(UnsafeNames, ReplacedInNamesAndEscapedInPages) {
  EXPECT_EQ(album::SafeFileName("a\"b<c>d\ne\tf\x1f"), "a_b_c_d_e_f_");
  EXPECT_EQ(album::SafeFileName("what?*:|.jpg"), "what____.jpg");
  EXPECT_EQ(album::SafeFileName("a\\b"), "a_b");
  EXPECT_EQ(album::EscapeUnsafeForPage("a\"b<c>d\ne"), "a&quot;b&lt;c&gt;d&#10;e");
  // Every name a Windows file system accepts comes out unchanged as a file name, and in
  // page text only its '&' changes.
  const std::string windowsValid = "Été & ami's photo (1) [x] {y} #%+,;=@^`~\x7f\xff.jpg";
  EXPECT_EQ(album::SafeFileName(windowsValid), windowsValid);
  EXPECT_EQ(album::EscapeUnsafeForPage(windowsValid),
            "Été &amp; ami's photo (1) [x] {y} #%+,;=@^`~\x7f\xff.jpg");
}

TEST(UnsafeNames, UrlsEncodeWhatABrowserWouldMisread) {
  const std::pair<std::string, std::string> cases[] = {
      {"beach_1.jpg", "beach_1.jpg"},  // ordinary names stay as they are
      {"Summer 2024 (1)-x_2.jpg", "Summer 2024 (1)-x_2.jpg"},
      {"a#b_1.jpg", "a%23b_1.jpg"},
      {"100%_1.jpg", "100%25_1.jpg"},
      {"R&D_1.jpg", "R%26D_1.jpg"},
      {"\xC3\xA9t\xC3\xA9_1.jpg", "%C3%A9t%C3%A9_1.jpg"},
      {"\xE9_1.jpg", "%E9_1.jpg"},
  };
  for (const auto& [name, url] : cases) EXPECT_EQ(album::UrlEncodeName(name), url) << name;
}

TEST(UnsafeNames, CutNeverSplitsACharacter) {
  EXPECT_EQ(album::CutAtCharacter("abcdef", 4), "abcd");
  EXPECT_EQ(album::CutAtCharacter("abc", 4), "abc");
  EXPECT_EQ(album::CutAtCharacter("ab\xC3\xA9", 3), "ab");      // é is 2 bytes
  EXPECT_EQ(album::CutAtCharacter("ab\xE2\x82\xAC", 4), "ab");  // € is 3 bytes
  EXPECT_EQ(album::CutAtCharacter("ab\xE2\x82\xAC!", 5), "ab\xE2\x82\xAC");
}

// A text may not grow past the bound: the replacement refuses before it builds
// anything, however many times the placeholder stands in the text.
TEST(Utf8, WellFormedOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9t\xC3\xA9", true},      // été
      {"\xE2\x82\xAC", true},           // euro sign
      {"\xF0\x9F\x93\xB7", true},       // camera, four bytes
      {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
      {"\xE9t\xE9", false},             // Latin-1
      {"\x80", false},                  // stray continuation
      {"\xC3", false},                  // cut short
      {"\xE2\x82", false},              // cut short
      {"\xC0\xAF", false},              // overlong '/'
      {"\xE0\x80\xAF", false},          // overlong
      {"\xED\xA0\x80", false},          // surrogate
      {"\xF4\x90\x80\x80", false},      // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},  // five bytes
      {"a\xC3\xA9\xC3", false},         // good, then cut short
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(album::IsUtf8(text), want) << text;
}

TEST(TextBound, ReplaceAndAppendRefuseToGrowPastTheBound) {
  std::string text(100000 * 3, 'x');
  for (std::size_t i = 0; i < text.size(); i += 3) text.replace(i, 3, "<P>");
  EXPECT_THROW(album::ReplaceAll(text, "<P>", std::string(1000, 'v')), album::AlbumTextTooLarge);
  EXPECT_EQ(text.size(), 300000u);  // unchanged
  album::ReplaceAll(text, "<P>", "vv");
  EXPECT_EQ(text, std::string(200000, 'v'));

  std::string grown(album::kMaxAlbumText - 2, 'a');
  album::AppendBounded(grown, "bb");
  EXPECT_THROW(album::AppendBounded(grown, "c"), album::AlbumTextTooLarge);
  EXPECT_EQ(grown.size(), album::kMaxAlbumText);
}

}  // namespace
