// What the upload says and asks about names: the overwrite question on servers whose
// listings cannot be taken at their word (refused, foreign, past their bound, blind to
// letter case), the password mask, error texts cut at a character boundary, names a
// server would expand, and local files that change their kind under the walk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "ftp_listing.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

namespace fs = std::filesystem;

bool Traced(const std::vector<std::string>& trace, const std::string& line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

struct ServerCase {
  const char* name;
  ServerKind kind;
  std::vector<std::string> options;
  // The name the remote file has on the server: another letter case on a server whose
  // names ignore case.
  const char* remoteName = "same.txt";
  // The server cannot tell whether a name exists: every file is asked about.
  bool cannotTell = false;
  // The local name, which the server takes for the remote one.
  const char* localName = "same.txt";
  // The folder is a drop box: the server's user may write and search it, not read it.
  bool dropBox = false;
};

void PrintTo(const ServerCase& c, std::ostream* out) { *out << c.name; }

std::vector<ServerCase> ServerCases() {
  const std::string oversized = std::to_string(net::kMaxListingBytes + 1);
  return {
      {"foreign_months", ServerKind::kPyftpdlib, {"--listing-style", "foreign-months"}},
      {"iso_dates", ServerKind::kPyftpdlib, {"--listing-style", "iso-dates"}},
      {"eplf", ServerKind::kPyftpdlib, {"--listing-style", "eplf"}},
      {"bare_names", ServerKind::kPyftpdlib, {"--listing-style", "bare-names"}},
      {"facts", ServerKind::kPyftpdlib, {"--listing-style", "facts"}},
      {"list_refused_550", ServerKind::kPyftpdlib, {"--refuse", "LIST"}},
      {"list_refused_425",
       ServerKind::kPyftpdlib,
       {"--answer", "LIST=425 Can't open data connection."}},
      {"oversized_listing", ServerKind::kPyftpdlib, {"--huge-listing", oversized}},
      {"ignores_case", ServerKind::kPyftpdlib, {"--ignore-case"}, "Same.TXT"},
      {"cannot_tell",
       ServerKind::kPyftpdlib,
       {"--refuse", "LIST", "--answer", "SIZE=502 Command not implemented.", "--answer",
        "MDTM=502 Command not implemented."},
       "same.txt",
       true},
      {"vsftpd_drop_box", ServerKind::kVsftpd, {"dirlist_enable=NO"}},
      // Complete listings that leave the name out.
      {"vsftpd_drop_box_0733", ServerKind::kVsftpd, {}, "same.txt", false, "same.txt", true},
      {"vsftpd_hide_file", ServerKind::kVsftpd, {"hide_file={same.txt}"}},
      {"hidden_from_listing", ServerKind::kPyftpdlib, {"--hide", "same.txt"}},
      {"empty_listing", ServerKind::kPyftpdlib, {"--empty-listing"}},
      // Names that the server folds where the library does not.
      {"non_ascii_case",
       ServerKind::kPyftpdlib,
       {"--ignore-case"},
       "\xC3\x84rger.txt",
       false,
       "\xC3\xA4rger.txt"},
      {"windows_final_dot",
       ServerKind::kPyftpdlib,
       {"--windows-names"},
       "report",
       false,
       "report."},
      // A 550 that is not the server's answer for a missing name.
      {"probe_not_permitted",
       ServerKind::kPyftpdlib,
       {"--empty-listing", "--probe-existing", "{}: Operation not permitted"}},
      {"probe_refused_in_german",
       ServerKind::kPyftpdlib,
       {"--empty-listing", "--probe-existing", "Zugriff verweigert"}},
      // One and the same 550 to SIZE for every name: never proven, so MDTM decides.
      {"size_refused_for_every_name",
       ServerKind::kPyftpdlib,
       {"--hide", "same.txt", "--answer", "SIZE=550 x: Operation not permitted"}},
      {"size_denied_for_every_name",
       ServerKind::kPyftpdlib,
       {"--empty-listing", "--answer", "SIZE=550 Permission denied."}},
  };
}

class OverwriteQuestion : public UploadTest, public ::testing::WithParamInterface<ServerCase> {};

// "No" keeps the remote file byte for byte, in the file way and in the directory way; a
// new name is sent without a question unless the server cannot tell; "yes" replaces.
TEST_P(OverwriteQuestion, NoKeepsTheRemoteFile) {
  const ServerCase& c = GetParam();
  UL_START_SERVER(c.kind, c.options);
  server_.MakeDirectory("in");
  const std::string old = PatternBytes(3000, 9);
  const std::string remote = std::string("in/") + c.remoteName;
  WriteFile(RemoteFile(remote), old);
  fs::permissions(RemoteFile(remote), fs::perms::all);  // vsftpd's user may replace it
  if (c.dropBox) {
    ASSERT_EQ(chown(RemoteFile("in").c_str(), 0, 0), 0);
    fs::permissions(RemoteFile("in"), fs::perms::owner_all | fs::perms::group_write |
                                          fs::perms::group_exec | fs::perms::others_write |
                                          fs::perms::others_exec);
  }
  const std::string local = local_ + "/" + c.localName;
  WriteFile(local, "new");
  WriteFile(local_ + "/tree/" + c.localName, "new");
  // A server's refusal may repeat the name: words in it say nothing about rights.
  WriteFile(local_ + "/access-denied.txt", "fresh");

  Record().fileExistsReply = 0;
  EXPECT_EQ(Upload(local, server_.RemotePath("in")), UL_ABORTED) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile(remote)), old);
  ASSERT_EQ(Record().messages.size(), 3U);
  EXPECT_EQ(Record().messages[2].message, static_cast<UINT>(UM_UPLOAD_FILE_EXISTS));
  EXPECT_EQ(Record().messages[2].text, c.localName);

  Record() = HostRecord{};
  Record().fileExistsReply = 0;
  EXPECT_EQ(Upload(local_ + "/tree", server_.RemotePath("in")), UL_ABORTED) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile(remote)), old);

  Record() = HostRecord{};
  Record().fileExistsReply = c.cannotTell ? 1 : 0;
  EXPECT_EQ(Upload(local_ + "/access-denied.txt", server_.RemotePath("in")), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("in/access-denied.txt")), "fresh");
  EXPECT_EQ(Record().messages.size(), c.cannotTell ? 3U : 2U);

  Record() = HostRecord{};
  EXPECT_EQ(Upload(local, server_.RemotePath("in")), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile(remote)), "new");
}

INSTANTIATE_TEST_SUITE_P(Servers, OverwriteQuestion, ::testing::ValuesIn(ServerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct CollisionCase {
  const char* name;
  std::vector<std::string> options;
  const char* first;  // local names in the order they are sent
  const char* second;
  const char* remote;  // the one remote name both land on
};

void PrintTo(const CollisionCase& c, std::ostream* out) { *out << c.name; }

class CollidingNames : public UploadTest, public ::testing::WithParamInterface<CollisionCase> {};

// Two local names of one upload that the server takes for one remote file: the second
// is asked about, in a folder the upload created and in one that existed, and "no"
// keeps what the first sent. (The first may be asked about too: pyftpdlib names a
// missing name that is no UTF-8 in another form than it was sent, so its 550 cannot be
// told from a refusal.)
TEST_P(CollidingNames, SecondIsAskedAbout) {
  const CollisionCase& c = GetParam();
  UL_START_SERVER(ServerKind::kPyftpdlib, c.options);
  server_.MakeDirectory("site");
  WriteFile(local_ + "/pics/" + c.first, "first");
  WriteFile(local_ + "/pics/" + c.second, "second");
  Record().declineOnly = c.second;
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_ABORTED) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile(std::string("site/") + c.remote)), "first");
  EXPECT_EQ(Record().messages.back().text, c.second);

  fs::remove(local_ + "/pics/" + c.first);
  fs::remove(local_ + "/pics/" + c.second);
  WriteFile(local_ + "/pics/made/" + c.first, "first");
  WriteFile(local_ + "/pics/made/" + c.second, "second");
  Record() = HostRecord{};
  Record().declineOnly = c.second;
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_ABORTED) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile(std::string("site/made/") + c.remote)), "first");
  EXPECT_EQ(Record().messages.back().text, c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CollidingNames,
    ::testing::Values(
        // pyftpdlib decodes names as UTF-8 and stores what is no UTF-8 as U+FFFD.
        CollisionCase{"replacement_character", {}, "x\xFE.txt", "x\xFF.txt", "x\xEF\xBF\xBD.txt"},
        CollisionCase{"non_ascii_case",
                      {"--ignore-case"},
                      "\xC3\x84rger.txt",
                      "\xC3\xA4rger.txt",
                      "\xC3\x84rger.txt"},
        CollisionCase{"windows_final_blank", {"--windows-names"}, "report", "report ", "report"},
        // Servers that fold letters beyond ASCII (normalisation, case folding).
        CollisionCase{"nfd_then_nfc",
                      {"--fold-unicode"},
                      "cafe\xCC\x81.txt",
                      "caf\xC3\xA9.txt",
                      "cafe\xCC\x81.txt"},
        CollisionCase{"sharp_s",
                      {"--fold-unicode"},
                      "strasse.txt",
                      "stra\xC3\x9F"
                      "e.txt",
                      "strasse.txt"},
        CollisionCase{"kelvin_sign", {"--fold-unicode"}, "k.txt", "\xE2\x84\xAA.txt", "k.txt"},
        CollisionCase{"long_s", {"--fold-unicode"}, "s.txt", "\xC5\xBF.txt", "s.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

class RemoteNames : public UploadTest {};

// The same names on a server that keeps them apart: all are sent, none is asked about.
TEST_F(RemoteNames, NonAsciiNamesOnAPlainServer) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  server_.MakeDirectory("site");
  const std::vector<std::string> names = {"cafe\xCC\x81.txt",
                                          "caf\xC3\xA9.txt",
                                          "strasse.txt",
                                          "stra\xC3\x9F"
                                          "e.txt",
                                          "k.txt",
                                          "\xE2\x84\xAA.txt",
                                          "s.txt",
                                          "\xC5\xBF.txt"};
  for (const std::string& name : names) WriteFile(local_ + "/pics/made/" + name, name);
  Record().fileExistsReply = 0;
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_OK) << errorText_;
  for (const std::string& name : names) EXPECT_EQ(ReadFile(RemoteFile("site/made/" + name)), name);
  EXPECT_EQ(Record().messages.size(), 2U);
}

// A folder whose listing passes its bound still receives files, and a failure there
// gives the server's reason, not a closed connection.
TEST_F(RemoteNames, FolderPastTheListingBound) {
  UL_START_SERVER(
      ServerKind::kPyftpdlib,
      {"--huge-listing", std::to_string(net::kMaxListingBytes + 1), "--refuse", "STOR"});
  WriteFile(local_ + "/pics/a.txt", "a");
  EXPECT_EQ(Upload(local_ + "/pics", "/"), UL_E_CREATE_REMOTE);
  EXPECT_EQ(errorText_, "550 Refused by the test server.");
}

// The password never shows in the error text, whatever the server glues to it, a
// password of one letter included, nor where the host named a folder after it.
TEST_F(RemoteNames, PasswordNeverAppears) {
  const struct {
    const char* echo;  // the server's refusal of the login; {} stands for the password
    const char* masked;
  } cases[] = {
      {"password {}", "530 password ****"},  // a word of its own
      {"pw={}x rejected", "530 pw=****x rejected"},
      {"x{}", "530 x****"},
      {"{}{}", "530 ****"},
  };
  WriteFile(local_ + "/a.txt", "a");
  for (const auto& c : cases) {
    for (const std::string& password : {RandomSecret(), std::string("t")}) {
      SCOPED_TRACE(std::string(c.echo) + " / " + password);
      UL_START_SERVER(ServerKind::kPyftpdlib, {"--echo-pass-as", c.echo});
      char buffer[1024] = "";
      EXPECT_EQ(UL_UploadFiles((local_ + "/a.txt").c_str(), url_.c_str(), "uploader",
                               password.c_str(), "/", buffer, nullptr, nullptr),
                UL_E_CONNECT);
      const std::string text = buffer;
      EXPECT_EQ(text.find(password), std::string::npos) << text;
      if (password.size() > 1) {
        EXPECT_EQ(text, std::string("The FTP server refused the login: ") + c.masked);
        for (const std::string& line : trace_) EXPECT_EQ(line.find(password), std::string::npos);
      }
      server_.Stop();
    }
  }
  // A folder named after the password, refused by MKD with its name.
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--answer", "MKD=550 {}: File exists."});
  const std::string folder = server_.Password() + "_old";
  WriteFile(local_ + "/pics/" + folder + "/new.txt", "new");
  Record().dirExistsReply = 0;
  EXPECT_EQ(Upload(local_ + "/pics", "/"), UL_E_MAKE_DIR);
  EXPECT_EQ(errorText_.find(server_.Password()), std::string::npos) << errorText_;
  EXPECT_NE(errorText_.find("550 /****_old: File exists."), std::string::npos) << errorText_;
}

// A reason longer than the buffer is cut before a character that would not fit whole.
TEST_F(RemoteNames, ErrorTextCutAtACharacterBoundary) {
  WriteFile(local_ + "/l.bin", "data");
  for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(character.size());
    std::string reply = "451 ";
    while (reply.size() < 2000) reply += character;
    UL_START_SERVER(ServerKind::kPyftpdlib, {"--late-stor-reply", reply});
    EXPECT_EQ(Upload(local_ + "/l.bin", "/"), UL_E_TRANSFER);
    const std::size_t whole = (1023 - 4) / character.size() * character.size() + 4;
    EXPECT_EQ(errorText_, reply.substr(0, whole));
    server_.Stop();
  }
}

class NamesOnServer : public UploadTest, public ::testing::WithParamInterface<ServerKind> {};

// Local names that a server could take for its login directory or for an option go out
// as ./name, and land where they belong.
TEST_P(NamesOnServer, TildeAndDashNamesStayInPlace) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("site");
  WriteFile(local_ + "/pics/~", "tilde");
  WriteFile(local_ + "/pics/~x.txt", "tilde x");
  WriteFile(local_ + "/pics/-x.txt", "dash");
  WriteFile(local_ + "/pics/~dir/-in.txt", "inside");
  ASSERT_EQ(Upload(local_ + "/pics", server_.RemotePath("site")), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("site/~")), "tilde");
  EXPECT_EQ(ReadFile(RemoteFile("site/~x.txt")), "tilde x");
  EXPECT_EQ(ReadFile(RemoteFile("site/-x.txt")), "dash");
  EXPECT_EQ(ReadFile(RemoteFile("site/~dir/-in.txt")), "inside");
  for (const char* line : {"> STOR ./~", "> STOR ./~x.txt", "> STOR ./-x.txt", "> STOR ./-in.txt"})
    EXPECT_TRUE(Traced(trace_, line)) << line;
  // They were new: the server's "no such file" names them in its own form, and no
  // question is asked.
  for (const WindowMessage& message : Record().messages)
    EXPECT_NE(message.message, static_cast<UINT>(UM_UPLOAD_FILE_EXISTS)) << message.text;

  // The same names as single files, and the question about an existing one.
  Record() = HostRecord{};
  Record().fileExistsReply = 0;
  WriteFile(local_ + "/one/~", "other");
  EXPECT_EQ(Upload(local_ + "/one/~", server_.RemotePath("site")), UL_ABORTED) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("site/~")), "tilde");
  ASSERT_EQ(Record().messages.size(), 3U);
  EXPECT_EQ(Record().messages[2].text, "~");
}

INSTANTIATE_TEST_SUITE_P(Servers, NamesOnServer,
                         ::testing::Values(ServerKind::kPyftpdlib, ServerKind::kVsftpd),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

// A file that turns into a folder or a FIFO after the walk listed it is reported as what
// it became; a FIFO given as the file itself too.
TEST_F(RemoteNames, FileThatChangedItsKind) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  static std::string g_victim;
  static bool g_fifo = false;
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    Record() = HostRecord{};
    g_fifo = fifo;
    const std::string root = local_ + (fifo ? "/f" : "/d");
    WriteFile(root + "/a.bin", PatternBytes(3000));
    WriteFile(root + "/b.bin", "b");
    g_victim = root + "/b.bin";
    int (*change)(float, const char*) = [](float, const char*) {
      if (Record().progress.empty()) {
        fs::remove(g_victim);
        if (g_fifo) mkfifo(g_victim.c_str(), 0600);
        else fs::create_directory(g_victim);
      }
      Record().progress.push_back({0.0F, std::nullopt});
      return 0;
    };
    char buffer[1024] = "";
    EXPECT_EQ(UL_UploadFiles(root.c_str(), url_.c_str(), server_.User().c_str(),
                             server_.Password().c_str(), "/", buffer, nullptr, change),
              UL_E_OPEN_LOCAL);
    errorText_ = buffer;
    EXPECT_EQ(errorText_, "The local file \"" + g_victim + "\" cannot be sent: it is now " +
                              (fifo ? "a FIFO (named pipe)" : "a folder") + ", not a regular file");
  }
  EXPECT_EQ(Upload(g_victim, "/"), UL_E_OPEN_LOCAL);
  EXPECT_NE(errorText_.find("a FIFO (named pipe)"), std::string::npos) << errorText_;
}

}  // namespace
}  // namespace ul::test
