// The directory way of UL_UploadFiles and the remote tree removal against real servers:
// mirrored trees, the directory question, replacement, refusals, cancel, links, depth.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "ftp_uploader.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

namespace fs = std::filesystem;

// Every regular file below `root` with its bytes, and every folder (as "name/").
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keys are paths relative to the root, so two trees in different places compare equal; folders
  // get a trailing "/" and an empty value, so empty folders count too, and a file that cannot be
  // read maps to "?" instead of being dropped.
  std::map<std::string, std::string> files;
  // A missing root gives an empty map, which lets a remote tree that was never created compare
  // equal to an empty expectation.
  if (!fs::exists(root)) return files;
  // The iterator does not descend through links to folders; is_directory follows the link, so such
  // a link shows up as a "name/" key with nothing below it.
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(item.path(), root).string();
    if (item.is_directory()) files[relative + "/"] = "";
    else files[relative] = ReadFile(item.path().string()).value_or("?");
  }
  return files;
}

// A tree with nested and empty folders, hidden files, an empty file and a few MiB.
void MakeFixtureTree(const std::string& root) {
  // Each entry covers a case of the walk: a plain file, a hidden file, an empty file, several
  // blocks of data, nested and empty folders.
  WriteFile(root + "/a.txt", "alpha");
  WriteFile(root + "/.hidden", "secret-ish");
  WriteFile(root + "/zero.bin", "");
  // 2 << 20 is 2097152 bytes, two MiB, so the transfer spans many 1024-byte blocks.
  WriteFile(root + "/big.bin", PatternBytes(2 << 20, 3));
  WriteFile(root + "/trip/day1/photo.jpg", PatternBytes(700000, 4));
  WriteFile(root + "/trip/day1/.notes", "n");
  // 1025 bytes is one byte past a block, so this file ends in a one-byte block.
  WriteFile(root + "/trip/readme.md", PatternBytes(1025, 5));
  // Empty folders appear in the snapshot only as "name/" keys, so the upload has to create them
  // itself for the snapshots to match.
  fs::create_directories(root + "/trip/empty");
  fs::create_directories(root + "/.cache");
  WriteFile(root + "/zz/last.txt", "last");
}

// Checks the progress calls of a directory upload: every call before the last carries a path and
// does not go down or past 100, and the last one is the closing call at exactly 100 with no path.
void ExpectSaneProgress(const std::vector<HostRecord::ProgressCall>& calls) {
  // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
  ASSERT_FALSE(calls.empty());
  float previous = 0.0F;
  // The last call is left out of the loop because it is the closing call, which the two checks
  // below test on its own.
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_GE(calls[i].percent, previous) << i;
    EXPECT_LE(calls[i].percent, 100.0F) << i;
    EXPECT_TRUE(calls[i].path.has_value()) << i;
    previous = calls[i].percent;
  }
  EXPECT_EQ(calls.back().percent, 100.0F);
  EXPECT_FALSE(calls.back().path.has_value());
}

// Runs each test below once against each server kind listed in the instantiation.
class DirectoryOnServer : public UploadTest, public ::testing::WithParamInterface<ServerKind> {};

TEST_P(DirectoryOnServer, MirrorsTheTreeByteForByte) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("site");
  const std::string tree = local_ + "/pics";
  MakeFixtureTree(tree);
  ASSERT_EQ(Upload(tree, server_.RemotePath("site")), UL_OK) << errorText_;
  EXPECT_EQ(Snapshot(server_.Root() + "/site"), Snapshot(tree));
  ExpectSaneProgress(Record().progress);
  // The last per-block call may round a hair above 100 from summed percentages, but no more than
  // that.
  EXPECT_LT(Record().progress[Record().progress.size() - 2].percent, 100.0F + 1e-3F);
  // The two messages are the connecting and connected notices; an empty target folder raises no
  // question.
  EXPECT_EQ(Record().messages.size(), 2U);  // no question
}

// Replacing a remote folder must empty it of hidden entries too, which many servers
// leave out of a plain listing.
TEST_P(DirectoryOnServer, ReplacedFolderLosesItsHiddenEntries) {
  UL_START_SERVER(GetParam());
  for (const char* folder : {"site/trip", "site/trip/.config", "site/trip/sub"})
    server_.MakeDirectory(folder);
  WriteFile(RemoteFile("site/trip/.htaccess"), "old");
  WriteFile(RemoteFile("site/trip/.config/.rc"), "old");
  WriteFile(RemoteFile("site/trip/sub/.keep"), "old");
  WriteFile(local_ + "/pics/trip/new.txt", "new");
  // Without a window (the false) no question is sent, so the existing folder is replaced outright.
  ASSERT_EQ(Upload(local_ + "/pics", server_.RemotePath("site"), false), UL_OK) << errorText_;
  EXPECT_EQ(Snapshot(server_.Root() + "/site"), Snapshot(local_ + "/pics"));
  // The replacement shows no message box, so the hidden entries were removed without any refusal.
  EXPECT_TRUE(Record().boxes.empty());
}

// Names each instance after its server kind, so a failure shows which server it met.
INSTANTIATE_TEST_SUITE_P(Servers, DirectoryOnServer,
                         ::testing::Values(ServerKind::kPyftpdlib, ServerKind::kVsftpd),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

class DirectoryUpload : public UploadTest {
 protected:
  // Three depths, with z.txt at the root sorting after trip, so the walk must come back up to the
  // root after the subfolders.
  void MakeSmallTree() {
    WriteFile(local_ + "/pics/a.txt", "a");
    WriteFile(local_ + "/pics/trip/b.txt", "b");
    WriteFile(local_ + "/pics/trip/day1/c.txt", "c");
    WriteFile(local_ + "/pics/z.txt", "z");
  }
};

TEST_F(DirectoryUpload, FinalSeparatorsMirrorTheSame) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  MakeSmallTree();
  const auto expected = Snapshot(local_ + "/pics");
  int round = 0;
  // Tries all four combinations of a trailing separator on the local and the remote side.
  for (const char* localEnd : {"", "/"}) {
    for (const char* remoteEnd : {"", "/"}) {
      // A fresh target t0 to t3 per round keeps one round's files from satisfying the next round's
      // check.
      const std::string target = "t" + std::to_string(round++);
      server_.MakeDirectory(target);
      SCOPED_TRACE(target);
      ASSERT_EQ(Upload(local_ + "/pics" + localEnd, "/" + target + remoteEnd), UL_OK) << errorText_;
      EXPECT_EQ(Snapshot(server_.Root() + "/" + target), expected);
    }
  }
}

TEST_F(DirectoryUpload, RelativeAndEmptyRemoteBase) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  MakeSmallTree();
  server_.MakeDirectory("rel");
  // A relative base is taken from the login directory; the contents of the local root land in it,
  // not a folder named pics.
  ASSERT_EQ(Upload(local_ + "/pics", "rel"), UL_OK) << errorText_;
  EXPECT_EQ(Snapshot(server_.Root() + "/rel"), Snapshot(local_ + "/pics"));
  // An empty remote base means the login directory itself, so the contents of trip land at the
  // server root, giving day1/c.txt directly there.
  ASSERT_EQ(Upload(local_ + "/pics/trip", ""), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("day1/c.txt")), "c");
}

TEST_F(DirectoryUpload, ExistingRemoteDirectoryQuestion) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  MakeSmallTree();
  server_.MakeDirectory("site/trip/old/deeper");
  WriteFile(RemoteFile("site/trip/old.txt"), "old");
  WriteFile(RemoteFile("site/trip/old/deeper/x.txt"), "x");
  const auto before = Snapshot(server_.Root() + "/site");

  // A reply of 0 to the folder question declines the replacement.
  Record().dirExistsReply = 0;
  // trip already exists, so creating it is refused, the question follows, and the decline ends the
  // upload with UL_E_MAKE_DIR.
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_E_MAKE_DIR);
  // The host's answer, and the server's reason for the refusal.
  EXPECT_EQ(errorText_.rfind("The host declined to replace the remote folder \"/site/trip\", "
                             "which the FTP server did not create: 550 ",
                             0),
            0U)
      << errorText_;
  // Connecting, connected, then the folder question naming the full remote path of the folder.
  ASSERT_EQ(Record().messages.size(), 3U);
  EXPECT_EQ(Record().messages[2].message, static_cast<UINT>(UM_UPLOAD_DIR_EXISTS));
  EXPECT_EQ(Record().messages[2].text, "/site/trip");
  // Even a stopped walk ends with the closing progress call at 100.
  EXPECT_EQ(Record().progress.back().percent, 100.0F);
  auto afterDecline = Snapshot(server_.Root() + "/site");
  afterDecline.erase("a.txt");  // sent before the walk reached the folder
  EXPECT_EQ(afterDecline, before);

  // Runs the replacement once with a window, where the questions are asked and answered, and once
  // without, where nothing is asked.
  for (const bool window : {true, false}) {
    SCOPED_TRACE(window);
    // Starts each round with a fresh record, so message counts cover this round only.
    Record() = HostRecord{};
    // A reply of 7 lets the folder be replaced, as the snapshot check below shows.
    Record().dirExistsReply = 7;
    // The previous round replaced the folder, so old content is put back each time to give the
    // replacement something to remove.
    server_.MakeDirectory("site/trip/old");
    WriteFile(RemoteFile("site/trip/old/y.txt"), "y");
    ASSERT_EQ(Upload(local_ + "/pics", "/site", window), UL_OK) << errorText_;
    EXPECT_EQ(Snapshot(server_.Root() + "/site"), Snapshot(local_ + "/pics"));
    // The folder question, and the file question for a.txt sent in the round before.
    EXPECT_EQ(Record().messages.size(), window ? 4U : 0U);
  }
  EXPECT_TRUE(Record().boxes.empty());
}

TEST_F(DirectoryUpload, RemovalRestoresTheCurrentDirectory) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  server_.MakeDirectory("keep/doomed/a/b");
  server_.MakeDirectory("keep/doomed/empty");
  WriteFile(RemoteFile("keep/doomed/f1"), "1");
  WriteFile(RemoteFile("keep/doomed/a/f2"), "2");
  WriteFile(RemoteFile("keep/doomed/a/b/f3"), "3");
  // Drives the uploader directly to reach RemoveRemoteTree, which UL_UploadFiles only calls inside
  // a replacement.
  CFtpUploader uploader;
  uploader.SetTexts(local_, url_, server_.User(), server_.Password(), "/");
  ASSERT_EQ(uploader.Connect(), UL_OK) << uploader.ErrorText();
  ASSERT_TRUE(uploader.Connection()->SetCurrentDirectory("/keep"));
  // A relative name is resolved from the current directory; the call returns 1 after removing the
  // folder with its files, its nested and its empty subfolders.
  EXPECT_EQ(uploader.RemoveRemoteTree("doomed"), 1);
  std::string current;
  ASSERT_TRUE(uploader.Connection()->GetCurrentDirectory(current));
  // The removal changes into subfolders on the way down, yet leaves the client in the directory it
  // started from.
  EXPECT_EQ(current, "/keep");
  EXPECT_EQ(Snapshot(server_.Root() + "/keep"), (std::map<std::string, std::string>{}));
  // A path that does not exist returns 0 and, as the next check shows, raises no message box.
  EXPECT_EQ(uploader.RemoveRemoteTree("/keep/none"), 0);
  EXPECT_TRUE(Record().boxes.empty());
}

// One refusal scenario: a trace label, the test server's options, and how many message boxes
// appear with which text.
struct RefusalCase {
  const char* name;
  std::vector<std::string> serverOptions;
  std::size_t boxes;
  std::string boxText;
};

TEST_F(DirectoryUpload, RefusalsWhileReplacing) {
  // The reply is shown when it fits 260 characters with its NUL: "550 " and 255 more do.
  const RefusalCase cases[] = {
      {"DELE", {"--refuse", "MKD", "--refuse", "DELE"}, 0, ""},
      {"RMD", {"--refuse", "MKD", "--refuse", "RMD"}, 1, "550 Refused by the test server."},
      {"RMD reply of 259",
       {"--refuse", "MKD", "--refuse", "RMD", "--long-reply", "255"},
       1,
       "550 " + std::string(255, 'x')},
      {"RMD reply of 260", {"--refuse", "MKD", "--refuse", "RMD", "--long-reply", "256"}, 0, ""},
      {"long RMD reply", {"--refuse", "MKD", "--refuse", "RMD", "--long-reply", "300"}, 0, ""},
  };
  // Every case refuses MKD, so the existing trip folder always goes to replacement, and each case
  // then refuses a different step of the removal.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record() = HostRecord{};
    // A new server per case, because the options differ; it is stopped at the end of each round.
    UL_START_SERVER(ServerKind::kPyftpdlib, c.serverOptions);
    WriteFile(local_ + "/pics/trip/new.txt", "new");
    server_.MakeDirectory("site/trip/inner");
    WriteFile(RemoteFile("site/trip/old1.txt"), "1");
    WriteFile(RemoteFile("site/trip/old2.txt"), "2");
    WriteFile(RemoteFile("site/trip/inner/old3.txt"), "3");
    // Without a window nothing is asked; the failed removal ends the upload with UL_E_MAKE_DIR.
    EXPECT_EQ(Upload(local_ + "/pics", "/site", false), UL_E_MAKE_DIR);
    // A refused DELE shows no box, and neither does an RMD reply too long for the box; a refused
    // RMD with a reply that fits shows exactly one.
    ASSERT_EQ(Record().boxes.size(), c.boxes);
    if (c.boxes == 1) {
      // The recorded box string holds the server's reply between its other fields, joined by "|".
      EXPECT_EQ(Record().boxes[0], "WinInet Error|" + c.boxText + "|0");
    }
    // The new file is never sent once the folder could not be replaced.
    EXPECT_FALSE(ReadFile(RemoteFile("site/trip/new.txt")).has_value());
    // Only the closing progress call is made; no block was sent.
    EXPECT_EQ(Record().progress.size(), 1U);
    server_.Stop();
  }
}

// A creation that fails for a reason other than a server refusal goes straight to the
// replacement: the window is not asked. (A line break in a local folder name is refused
// before anything is sent, so neither MKD nor CWD reaches the server.)
TEST_F(DirectoryUpload, CreationFailureWithoutRefusalAsksNothing) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  // The folder name bad\nname holds a line break.
  WriteFile(local_ + "/pics/bad\nname/x.txt", "x");
  server_.MakeDirectory("site");
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_E_MAKE_DIR);
  ASSERT_EQ(Record().messages.size(), 2U);  // the two connection messages only
  EXPECT_EQ(Record().messages[1].message, static_cast<UINT>(UM_UPLOAD_CONNECTED));
  EXPECT_TRUE(Record().boxes.empty());
  // The walk stops before sending anything, so the target folder stays empty.
  EXPECT_EQ(Snapshot(server_.Root() + "/site"), (std::map<std::string, std::string>{}));
  // Trace lines starting with "> " are the commands sent to the server; none may be MKD or CWD.
  for (const std::string& line : trace_) {
    EXPECT_NE(line.rfind("> MKD", 0), 0U) << line;
    EXPECT_NE(line.rfind("> CWD", 0), 0U) << line;
  }
}

// One listing per folder answers the overwrite question for all its files, and the
// remote directory is changed only when the client is not there already.
TEST_F(DirectoryUpload, OneListingAndOneDirectoryChangePerFolder) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "z.txt"})
    WriteFile(local_ + "/pics/" + name, name);
  server_.MakeDirectory("site");
  // A b.txt already on the server triggers a single overwrite question.
  WriteFile(RemoteFile("site/b.txt"), "old");
  ASSERT_EQ(Upload(local_ + "/pics", "/site"), UL_OK) << errorText_;
  EXPECT_EQ(Snapshot(server_.Root() + "/site"), Snapshot(local_ + "/pics"));
  std::vector<std::string> directoryChanges;
  std::size_t listings = 0;
  for (const std::string& line : trace_) {
    // substr(6) drops the "> CWD " prefix, leaving the directory the client changed to.
    if (line.rfind("> CWD", 0) == 0) directoryChanges.push_back(line.substr(6));
    // The comparison adds 1 for each LIST line and 0 otherwise.
    listings += line.rfind("> LIST", 0) == 0;
  }
  // The root again after the subfolder, for z.txt; its listing is still known, and the
  // subfolder, made by the walk, is known to be empty without one.
  EXPECT_EQ(directoryChanges, (std::vector<std::string>{"/site", "/site/sub", "/site"}));
  // Only /site is listed; the listing answers the question for a.txt, b.txt and z.txt alike.
  EXPECT_EQ(listings, 1U);
  // Connecting, connected, then the question for b.txt alone.
  ASSERT_EQ(Record().messages.size(), 3U);
  EXPECT_EQ(Record().messages[2].text, "b.txt");
}

TEST_F(DirectoryUpload, DeclinedFileStopsTheWalk) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  MakeSmallTree();
  server_.MakeDirectory("site");
  WriteFile(RemoteFile("site/a.txt"), "old a");
  // A reply of 0 to the file question declines the overwrite.
  Record().fileExistsReply = 0;
  // The decline ends the whole walk with UL_ABORTED: the existing file stays as it was, trip is
  // never created, and z.txt is never sent.
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_ABORTED);
  EXPECT_EQ(ReadFile(RemoteFile("site/a.txt")), "old a");
  EXPECT_FALSE(fs::exists(RemoteFile("site/trip")));
  EXPECT_FALSE(ReadFile(RemoteFile("site/z.txt")).has_value());
  // No block was sent, so the only progress call is the closing one at 100.
  ASSERT_EQ(Record().progress.size(), 1U);
  EXPECT_EQ(Record().progress.back().percent, 100.0F);
  // A decline is not a failure: the buffer is emptied, not filled with a reason.
  EXPECT_EQ(errorText_, "");

  // After a folder question whose refusal the host answered with "replace", a declined
  // file still gives no reason: the server's "exists" belonged to the folder.
  Record() = HostRecord{};
  Record().fileExistsReply = 0;
  // Without a.txt on the server the first question comes at trip, and the decline then falls on
  // z.txt.
  fs::remove(RemoteFile("site/a.txt"));
  server_.MakeDirectory("site/trip");
  WriteFile(RemoteFile("site/z.txt"), "old z");
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_ABORTED);
  // Connecting, connected, the folder question for trip, then the declined question for z.txt.
  ASSERT_EQ(Record().messages.size(), 4U);
  EXPECT_EQ(Record().messages[2].message, static_cast<UINT>(UM_UPLOAD_DIR_EXISTS));
  EXPECT_EQ(Record().messages[3].text, "z.txt");
  EXPECT_EQ(errorText_, "");
}

TEST_F(DirectoryUpload, CancelInTheMiddle) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  // 3000 bytes is three blocks each (1024, 1024, 952), so a.bin takes progress calls 0 to 2 and
  // b.bin starts at call 3.
  WriteFile(local_ + "/pics/a.bin", PatternBytes(3000));
  WriteFile(local_ + "/pics/b.bin", PatternBytes(3000, 2));
  WriteFile(local_ + "/pics/c.bin", PatternBytes(3000, 3));
  server_.MakeDirectory("site");
  Record().cancelAtCall = 4;  // second block of b.bin
  EXPECT_EQ(Upload(local_ + "/pics", "/site"), UL_E_CANCELLED);
  EXPECT_EQ(ReadFile(RemoteFile("site/a.bin")), PatternBytes(3000));
  // Cancelling at call 4 stops b.bin after its second block, so 2048 of its 3000 bytes are on the
  // server.
  EXPECT_EQ(ReadFile(RemoteFile("site/b.bin")), PatternBytes(3000, 2).substr(0, 2048));
  EXPECT_FALSE(ReadFile(RemoteFile("site/c.bin")).has_value());
  // Three calls for a.bin, two for b.bin, then the closing call: six.
  ASSERT_EQ(Record().progress.size(), 6U);
  EXPECT_EQ(Record().progress[4].path, local_ + "/pics/b.bin");
  ExpectSaneProgress(Record().progress);
}

TEST_F(DirectoryUpload, MissingRemoteBase) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  MakeSmallTree();
  // In the directory way a missing base is UL_E_ENTER_DIR; the file way reports the same case as
  // UL_E_NO_REMOTE_DIR.
  EXPECT_EQ(Upload(local_ + "/pics", "/absent"), UL_E_ENTER_DIR);
  // The folder, and the server's reason.
  EXPECT_EQ(errorText_.rfind("The remote folder \"/absent\" cannot be entered: 550 ", 0), 0U)
      << errorText_;
  // Only the closing progress call; nothing was sent.
  EXPECT_EQ(Record().progress.size(), 1U);
  // The missing base is not created.
  EXPECT_FALSE(fs::exists(RemoteFile("absent")));
}

TEST_F(DirectoryUpload, EmptyOrMissingLocalRoot) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  fs::create_directories(local_ + "/empty");
  for (const std::string& root : {local_ + "/empty", local_ + "/missing"}) {
    Record() = HostRecord{};
    // Only "missing" ends in 'g', which tells the two roots apart.
    const bool missing = root.back() == 'g';
    // An empty local folder is a successful upload of nothing; a missing one fails with
    // UL_E_OPEN_LOCAL and the system's reason.
    EXPECT_EQ(Upload(root, "/"), missing ? UL_E_OPEN_LOCAL : UL_OK);
    if (missing) {
      EXPECT_EQ(errorText_, "The local file or folder \"" + root +
                                "\" cannot be opened or read: No such file or directory");
    }
    // Both cases still connect first, so both connection messages are sent.
    EXPECT_EQ(Record().messages.size(), 2U);
    ASSERT_EQ(Record().progress.size(), 1U);
    EXPECT_EQ(Record().progress[0].percent, 100.0F);
  }
  // Neither case leaves anything on the server.
  EXPECT_TRUE(fs::is_empty(server_.Root()));
}

TEST_F(DirectoryUpload, LinksToFoldersAreNotFollowed) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/pics/real.txt", "real");
  WriteFile(local_ + "/pics/sub/x.txt", "x");
  // A link from inside the tree back to its own root; following it would walk without end.
  fs::create_directory_symlink(local_ + "/pics", local_ + "/pics/sub/loop");
  // A link to a file is uploaded as a regular file with the target's bytes, as alias.txt in the
  // expected map shows.
  fs::create_symlink(local_ + "/pics/real.txt", local_ + "/pics/alias.txt");
  // A dangling link is skipped without failing the upload.
  fs::create_symlink(local_ + "/pics/nothing", local_ + "/pics/dangling");
  server_.MakeDirectory("site");
  ASSERT_EQ(Upload(local_ + "/pics", "/site"), UL_OK) << errorText_;
  const std::map<std::string, std::string> expected = {
      {"alias.txt", "real"}, {"real.txt", "real"}, {"sub/", ""}, {"sub/x.txt", "x"}};
  EXPECT_EQ(Snapshot(server_.Root() + "/site"), expected);
}

TEST_F(DirectoryUpload, PathsBeyond260Characters) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  std::string relative;
  // Each segment is "/folder-with-a-rather-long-name-" plus one digit, 33 characters, so eight of
  // them make 264.
  for (int i = 0; i < 8; ++i) relative += "/folder-with-a-rather-long-name-" + std::to_string(i);
  WriteFile(local_ + "/pics" + relative + "/file-at-the-bottom.txt", "deep");
  ASSERT_GT(relative.size(), 260U);
  server_.MakeDirectory("site");
  // Folders deeper than 260 characters are created and entered one by one without failing.
  ASSERT_EQ(Upload(local_ + "/pics", "/site"), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("site" + relative + "/file-at-the-bottom.txt")), "deep");
}

TEST_F(DirectoryUpload, EndlessRemoteTreeIsCut) {
  // The endless tree never runs out of subfolders, and the refused MKD sends the upload into
  // replacing an existing folder, so the removal has to stop by depth.
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--endless-tree", "--refuse", "MKD"});
  WriteFile(local_ + "/pics/sub/x.txt", "x");
  // Without a window the replacement starts without a question, and the cut-off removal fails the
  // upload with UL_E_MAKE_DIR.
  EXPECT_EQ(Upload(local_ + "/pics", "/", false), UL_E_MAKE_DIR);
  std::size_t directoryChanges = 0;
  for (const std::string& line : trace_) directoryChanges += line.rfind("> CWD", 0) == 0;
  // The removal descends all the way to kMaxRemoveDepth before it gives up.
  EXPECT_GE(directoryChanges, static_cast<std::size_t>(kMaxRemoveDepth));
  // One per level, and three on the way in (see RemovalWorkIsBounded).
  EXPECT_LE(directoryChanges, static_cast<std::size_t>(kMaxRemoveDepth) + 3);
}

}  // namespace
}  // namespace ul::test
