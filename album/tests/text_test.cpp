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
      {"<&x&>", "<&X&>", "1", "<&x&>"},                 // case matters
      {"no placeholder", "<&X&>", "1", "no placeholder"},
      {"<&X&&X&>", "<&X&>", "", "<&X&&X&>"},
      {"<<&X&>>", "<&X&>", "\\\"&<", "<\\\"&<>"},       // values go in unescaped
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
      {"C:\\Pics\\beach.png", "beach", "beach.png"},
      {"/home/me/pics/beach.png", "beach", "beach.png"},
      {"pics\\sub/cat.1.jpeg", "cat.1", "cat.1.jpeg"},
      {"C:beach.png", "beach", "beach.png"},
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
  EXPECT_EQ(album::EscapeUnsafeForPage("a\"b<c>d\ne"), "a&quot;b&lt;c&gt;d&#10;e");
  // Every name a Windows file system accepts comes out unchanged.
  const std::string windowsValid = "Été & ami's photo (1) [x] {y} #%+,;=@^`~\x7f\xff.jpg";
  EXPECT_EQ(album::SafeFileName(windowsValid), windowsValid);
  EXPECT_EQ(album::EscapeUnsafeForPage(windowsValid), windowsValid);
}

}  // namespace
