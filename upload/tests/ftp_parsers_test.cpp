// The parsers that read what a server sends (replies, listings) and what a caller gives
// (URLs), checked from tables, plus hostile and random input that must neither crash
// nor pass a bound.
#include <gtest/gtest.h>

#include <random>

#include "ftp_facts.h"
#include "ftp_listing.h"
#include "ftp_reply.h"
#include "ftp_url.h"

namespace ul::net {
namespace {

struct ReplyCase {
  const char* input;
  ReplyParse expected;
  int code;
  std::size_t lines;
  std::size_t consumed;
};

TEST(ReplyParser, Table) {
  const ReplyCase cases[] = {
      {"220 Ready\r\n", ReplyParse::kComplete, 220, 1, 11},
      {"220 Ready\n", ReplyParse::kComplete, 220, 1, 10},
      {"220", ReplyParse::kNeedMore, 0, 0, 0},
      {"220 Rea", ReplyParse::kNeedMore, 0, 0, 0},
      {"226\r\n", ReplyParse::kComplete, 226, 1, 5},
      {"230-Welcome\r\n text\r\n230 Done\r\n", ReplyParse::kComplete, 230, 3, 30},
      {"230-Welcome\r\n230-still open\r\n230 Done\r\n", ReplyParse::kComplete, 230, 3, 39},
      {"230-Welcome\r\n231 not the end\r\n", ReplyParse::kNeedMore, 0, 0, 0},
      {"150 Open\r\n226 Done\r\n", ReplyParse::kComplete, 150, 1, 10},
      {"hello\r\n", ReplyParse::kMalformed, 0, 0, 0},
      {"099 low\r\n", ReplyParse::kMalformed, 0, 0, 0},
      {"600 high\r\n", ReplyParse::kMalformed, 0, 0, 0},
      {"22x bad\r\n", ReplyParse::kMalformed, 0, 0, 0},
      {"2200 long code\r\n", ReplyParse::kMalformed, 0, 0, 0},
  };
  for (const ReplyCase& c : cases) {
    Reply reply;
    std::size_t consumed = 0;
    EXPECT_EQ(ParseReply(c.input, reply, consumed), c.expected) << c.input;
    if (c.expected != ReplyParse::kComplete) continue;
    EXPECT_EQ(reply.code, c.code) << c.input;
    EXPECT_EQ(reply.lines.size(), c.lines) << c.input;
    EXPECT_EQ(consumed, c.consumed) << c.input;
  }
}

TEST(ReplyParser, RefusesNulAndOversizedReplies) {
  Reply reply;
  std::size_t consumed = 0;
  EXPECT_EQ(ParseReply(std::string("220 a\0b\r\n", 9), reply, consumed), ReplyParse::kMalformed);
  // A line longer than the bound, finished or not.
  const std::string longLine = "220 " + std::string(kMaxReplyLineBytes, 'x');
  EXPECT_EQ(ParseReply(longLine, reply, consumed), ReplyParse::kMalformed);
  EXPECT_EQ(ParseReply(longLine + "\r\n", reply, consumed), ReplyParse::kMalformed);
  // A multi-line reply that never ends, by lines and by bytes.
  std::string endless = "220-start\r\n";
  for (std::size_t i = 0; i <= kMaxReplyLines; ++i) endless += "220-more\r\n";
  EXPECT_EQ(ParseReply(endless, reply, consumed), ReplyParse::kMalformed);
  std::string heavy = "220-start\r\n";
  while (heavy.size() <= kMaxReplyBytes) heavy += " " + std::string(4000, 'y') + "\r\n";
  EXPECT_EQ(ParseReply(heavy, reply, consumed), ReplyParse::kMalformed);
}

TEST(ReplyParser, TextHidesControlCharacters) {
  Reply reply;
  std::size_t consumed = 0;
  ASSERT_EQ(ParseReply("550-No\x1b[31m\r\n550 end\r\n", reply, consumed), ReplyParse::kComplete);
  EXPECT_EQ(reply.Text(), "550-No?[31m\n550 end");
}

TEST(ReplyParser, CurrentDirectoryIsReadStrictly) {
  struct Case {
    std::vector<std::string> lines;
    int code;
    const char* directory;  // null: refused
  };
  const Case cases[] = {
      {{"257 \"/site\" is the current directory"}, 257, "/site"},
      {{"257 \"/\""}, 257, "/"},
      {{"257 \"/a\"\"b\" here"}, 257, "/a\"b"},  // a doubled quote is one quote
      {{"257 \"/a\"\"\"\"\" x"}, 257, "/a\"\""},
      {{"257 \"/x\"y\" is current"}, 257, nullptr},  // an undoubled quote inside
      {{"257 /site is the current directory"}, 257, nullptr},
      {{"257 \"\" is the current directory"}, 257, nullptr},
      {{"257 \"site\" is relative"}, 257, nullptr},
      {{"257 \"/site"}, 257, nullptr},
      {{"257 is \"/site\""}, 257, nullptr},
      {{"250 \"/site\""}, 250, nullptr},
      {{"257-\"/site\"", "257 end"}, 257, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    Reply reply;
    reply.code = c.code;
    reply.lines = c.lines;
    std::string directory = "unchanged";
    const bool parsed = ParseCurrentDirectoryReply(reply, directory);
    EXPECT_EQ(parsed, c.directory != nullptr);
    EXPECT_EQ(directory, c.directory != nullptr ? c.directory : "unchanged");
  }
}

// Every occurrence, whatever surrounds it, and never a mask that spells the secret.
TEST(ReplyParser, SecretsAreMasked) {
  const struct {
    const char* text;
    const char* secret;
    const char* masked;
  } cases[] = {
      {"530 no user pw\x01x, pw\x01x again; pw?x", "pw\x01x", "530 no user ****, **** again; pw?x"},
      {"530 Login incorrect with password t.", "t",
       "530 Login incorrec**** wi****h password ****."},
      {"530 FTP server says server", "server", "530 FTP **** says ****"},
      {"530 pw=Pw9x rejected, xPw9, Pw9Pw9, Pw9_old", "Pw9",
       "530 pw=****x rejected, x****, ****, ****_old"},
      {"530 x!pw! and a!pw!", "!pw!", "530 x**** and a****"},
      {"550 aab a*b", "a*", "550 aab ####b"},
      {"550 b*b* ***", "b*", "550 #### ***"},
      {"530 unchanged", "", "530 unchanged"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    MaskSecret(text, c.secret);
    EXPECT_EQ(text, c.masked) << c.text;
    if (c.secret[0] != '\0') {
      EXPECT_EQ(text.find(c.secret), std::string::npos) << c.text;
    }
  }
}

// FEAT's MLST line, and the entry of an MLST reply, as ProFTPD and pyftpdlib give them.
TEST(FactsParser, FeaturesAndEntries) {
  Reply feat{211,
             {"211-Features:", " MDTM", " MLST modify*;perm*;size*;type*;unique*;UNIX.mode*;",
              " SIZE", "211 End"}};
  MachineListing listing = ParseFeatures(feat);
  EXPECT_TRUE(listing.offered && listing.typeOn && listing.uniqueOn);
  feat.lines[2] = " MLST type*;perm*;size*;modify*;unique;unix.mode;";
  listing = ParseFeatures(feat);
  EXPECT_TRUE(listing.offered && listing.typeOn && listing.uniqueOffered);
  EXPECT_FALSE(listing.uniqueOn);
  feat.lines[2] = " MLSTX type*;";
  EXPECT_FALSE(ParseFeatures(feat).offered);
  EXPECT_FALSE(ParseFeatures(Reply{500, {"500 FEAT not understood"}}).offered);

  const Reply mlst{250,
                   {"250-Start of list for .",
                    " modify=20261215132317;Type=dir;unique=FE00UA72151;UNIX.mode=0755; "
                    "/srv/root/pre cious",
                    "250 End of list"}};
  EntryFacts facts;
  ASSERT_TRUE(ParseEntryFacts(mlst, facts));
  EXPECT_EQ(facts.type, "dir");
  EXPECT_EQ(facts.unique, "FE00UA72151");
  EXPECT_EQ(facts.path, "/srv/root/pre cious");
  EXPECT_TRUE(IsFolderType(facts.type) && IsFolderType("CDIR") && !IsFolderType("file"));
  EXPECT_FALSE(ParseEntryFacts(Reply{250, {"250-Listing", "250 End"}}, facts));
}

struct ListingCase {
  const char* line;
  bool entry;
  const char* name;
  bool directory;
  std::uint64_t size;
};

TEST(ListingParser, Table) {
  const ListingCase cases[] = {
      {"-rw-r--r--   1 owner    group        1500 Jan 05 12:00 a.bin", true, "a.bin", false, 1500},
      {"drwxr-xr-x   2 owner    group        4096 Dec 31  2023 sub", true, "sub", true, 4096},
      {"-rw-r--r-- 1 owner group 7 Jan 05 12:00 name with  spaces", true, "name with  spaces",
       false, 7},
      {"-rw-r--r-- 1 owner group 7 Jan 05 12:00  leading", true, " leading", false, 7},
      {"-rw-r--r-- 1 owner 7 Feb 29 2024 nogroup", true, "nogroup", false, 7},
      {"lrwxrwxrwx 1 owner group 3 Jan 05 12:00 link -> target", true, "link", false, 3},
      {"-rw-r--r-- 1 owner group 5000000000 Jan 05 12:00 big", true, "big", false, 5000000000ULL},
      {"drwxr-xr-x 2 jan group 4096 Jan 05 12:00 Jan", true, "Jan", true, 4096},
      {"drwxr-xr-x 2 owner group 4096 Jan 05 12:00 .", true, ".", true, 4096},
      {"-rw-r--r--+ 1 owner group 9 Jan 05 12:00 acl", true, "acl", false, 9},
      {"01-31-24  09:15PM       <DIR>          Folder", true, "Folder", true, 0},
      {"01-31-24  09:15PM                 1234 file name.txt", true, "file name.txt", false, 1234},
      {"total 12", false, "", false, 0},
      {"total 0\r", false, "", false, 0},
      {"", false, "", false, 0},
      {"garbage line", false, "", false, 0},
      {"-rw-r--r-- 1 owner group 7 Jan 05 12:00 ../escape", false, "", false, 0},
      {"-rw-r--r-- 1 owner group 7 Jan 05 12:00 a/b", false, "", false, 0},
      {"-rw-r--r-- 1 owner group x Jan 05 12:00 badsize", false, "", false, 0},
      {"-rw-r--r-- 1 owner group 99999999999999999999 Jan 05 12:00 huge", false, "", false, 0},
      {"-rw-r--r-- 1 owner group 7 Jan 05 12:00", false, "", false, 0},
      {"01-31-24  09:15PM       <DIR>", false, "", false, 0},
  };
  for (const ListingCase& c : cases) {
    ListingEntry entry;
    ASSERT_EQ(ParseListingLine(c.line, entry), c.entry) << c.line;
    if (!c.entry) continue;
    EXPECT_EQ(entry.name, c.name) << c.line;
    EXPECT_EQ(entry.isDirectory, c.directory) << c.line;
    EXPECT_EQ(entry.size, c.size) << c.line;
  }
}

TEST(ListingParser, WholeListingSkipsTotalsAndKeepsOrder) {
  std::size_t unparsed = 0;
  const auto entries = ParseListing(
      "total 8\r\n-rw-r--r-- 1 o g 1 Jan 05 12:00 b\r\n"
      "drwxr-xr-x 2 o g 4096 Jan 05 12:00 a\r\nnot an entry\r\n",
      &unparsed);
  EXPECT_EQ(unparsed, 1U);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].name, "b");
  EXPECT_EQ(entries[1].name, "a");
  EXPECT_TRUE(entries[1].isDirectory);
}

// Lines that are no entry make a listing untrustworthy for a name it does not show;
// empty lines and a leading total do not.
TEST(ListingParser, CountsLinesNotUnderstood) {
  const struct {
    const char* text;
    std::size_t entries;
    std::size_t unparsed;
  } cases[] = {
      {"", 0, 0},
      {"total 0\r\n\r\n", 0, 0},
      {"-rw-r--r-- 1 o g 1 Jan 05 12:00 a\r\ntotal 3\r\n", 1, 1},
      {"-rw-r--r-- 1 o g 1 d\xC3\xA9\x63. 05 12:00 a\r\n", 0, 1},
      {"-rw-r--r-- 1 o g 1 2024-01-05 12:00 a\r\n", 0, 1},
      {"+i8388621.48594,m825718503,r,s280,\ta\r\n", 0, 1},
      {"a\r\nb\r\n", 0, 2},
      {"type=file;size=1;modify=20240105120000; a\r\n", 0, 1},
      {"-rw-r--r-- 1 o g 7 Jan 05 12:00 a/b\r\n", 0, 1},
  };
  for (const auto& c : cases) {
    std::size_t unparsed = 99;
    EXPECT_EQ(ParseListing(c.text, &unparsed).size(), c.entries) << c.text;
    EXPECT_EQ(unparsed, c.unparsed) << c.text;
  }
}

struct UrlCase {
  const char* text;
  bool parses;
  UrlService service;
  const char* host;
  std::uint16_t port;
};

TEST(UrlParser, Table) {
  const UrlCase cases[] = {
      {"ftp://example.org", true, UrlService::kFtp, "example.org", 21},
      {"FTP://example.org:2121/some/path", true, UrlService::kFtp, "example.org", 2121},
      {"ftp://user:secret@example.org/", true, UrlService::kFtp, "example.org", 21},
      {"ftp://[::1]:2121", true, UrlService::kFtp, "::1", 2121},
      {"ftp://", true, UrlService::kFtp, "", 21},
      {"http://example.org", true, UrlService::kHttp, "example.org", 80},
      {"gopher://example.org", true, UrlService::kOther, "example.org", 0},
      {"example.org", false, UrlService::kOther, "", 0},
      {"example.org:2121", false, UrlService::kOther, "", 0},
      {"ftp://example.org:0", false, UrlService::kOther, "", 0},
      {"ftp://example.org:65536", false, UrlService::kOther, "", 0},
      {"ftp://example.org:21x", false, UrlService::kOther, "", 0},
      {"ftp://exa mple.org", false, UrlService::kOther, "", 0},
      {"ftp://example.org\r\nUSER x", false, UrlService::kOther, "", 0},
      {"ftp://[::1", false, UrlService::kOther, "", 0},
      {"1ftp://example.org", false, UrlService::kOther, "", 0},
  };
  for (const UrlCase& c : cases) {
    ParsedUrl url;
    ASSERT_EQ(ParseUrl(c.text, url), c.parses) << c.text;
    if (!c.parses) continue;
    EXPECT_EQ(url.service, c.service) << c.text;
    EXPECT_EQ(url.host, c.host) << c.text;
    EXPECT_EQ(url.port, c.port) << c.text;
  }
}

// Random bytes biased toward the characters the parsers look at: nothing may crash,
// and every entry or reply obeys the bounds.
TEST(Parsers, SurviveRandomInput) {
  std::mt19937 random(12345);
  static constexpr char kAlphabet[] = "0123456789 -\r\n\t/.:<>DIRdrwxJanFeb\0\xff@[]total";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    Reply reply;
    std::size_t consumed = 0;
    if (ParseReply(text, reply, consumed) == ReplyParse::kComplete) {
      EXPECT_LE(consumed, text.size());
      EXPECT_GE(reply.code, 100);
      EXPECT_LE(reply.code, 599);
    }
    for (const ListingEntry& entry : ParseListing(text)) {
      EXPECT_FALSE(entry.name.empty());
      EXPECT_EQ(entry.name.find('/'), std::string::npos);
    }
    ParsedUrl url;
    if (ParseUrl(text, url)) {
      EXPECT_EQ(url.host.find_first_of("\r\n "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ul::net
