// Hostile servers and awkward local trees: what a removal may delete, directory replies
// that cannot be trusted, replies and data that never end, listings without bound, local
// folders that cannot be read, files that change while they are sent, and a password
// with a control byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "ftp_connection.h"
#include "ftp_file_find.h"
#include "ftp_settings.h"
#include "ftp_uploader.h"
#include "local_files.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

namespace fs = std::filesystem;

std::size_t CountCommands(const std::vector<std::string>& trace, const std::string& verb) {
  std::size_t count = 0;
  for (const std::string& line : trace) count += line.rfind("> " + verb, 0) == 0;
  return count;
}

class HostileOnServer : public UploadTest, public ::testing::WithParamInterface<ServerKind> {};

// Subfolders whose names a server may expand ("~" is the login directory on vsftpd) or
// read as options are entered and emptied where they are, and nothing outside the
// replaced folder is touched.
TEST_P(HostileOnServer, NamesTheServerCouldExpandStayInPlace) {
  UL_START_SERVER(GetParam());
  for (const char* folder : {"site/trip/~/deeper", "site/trip/-rf", "site/keep", "site/set[1]"})
    server_.MakeDirectory(folder);
  WriteFile(RemoteFile("site/trip/~/old.txt"), "old");
  WriteFile(RemoteFile("site/trip/~/deeper/-old.txt"), "old");
  WriteFile(RemoteFile("site/trip/-rf/~x"), "old");
  WriteFile(RemoteFile("site/keep/kept.txt"), "kept");
  WriteFile(RemoteFile("kept-at-the-top.txt"), "kept");
  // The replaced folder's own name comes from the local tree: brackets in it are no
  // reason to refuse, since the server must confirm where it put the client.
  WriteFile(RemoteFile("site/set[1]/old.txt"), "old");
  WriteFile(local_ + "/pics/trip/new.txt", "new");
  WriteFile(local_ + "/pics/set[1]/new.txt", "new");
  ASSERT_EQ(Upload(local_ + "/pics", server_.RemotePath("site"), false), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("site/trip/new.txt")), "new");
  EXPECT_FALSE(ReadFile(RemoteFile("site/set[1]/old.txt")).has_value());
  EXPECT_EQ(ReadFile(RemoteFile("site/set[1]/new.txt")), "new");
  EXPECT_FALSE(fs::exists(RemoteFile("site/trip/~")));
  EXPECT_FALSE(fs::exists(RemoteFile("site/trip/-rf")));
  EXPECT_EQ(ReadFile(RemoteFile("site/keep/kept.txt")), "kept");
  EXPECT_EQ(ReadFile(RemoteFile("kept-at-the-top.txt")), "kept");
}

// A name with glob characters cannot be sent so that every server takes it literally:
// the removal stops before it and says why.
TEST_P(HostileOnServer, GlobNamesStopTheRemoval) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("site/trip");
  WriteFile(RemoteFile("site/trip/a*"), "old");
  WriteFile(RemoteFile("site/trip/abc"), "old");
  WriteFile(local_ + "/pics/trip/new.txt", "new");
  EXPECT_EQ(Upload(local_ + "/pics", server_.RemotePath("site"), false), UL_E_MAKE_DIR);
  EXPECT_NE(errorText_.find("cannot be sent to the server safely"), std::string::npos)
      << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("site/trip/a*")), "old");
  EXPECT_FALSE(ReadFile(RemoteFile("site/trip/new.txt")).has_value());
}

// A file that shrinks while it is sent is a local read failure, not a success; one that
// grows is sent with the length it had when the upload began.
TEST_P(HostileOnServer, FileChangingWhileSent) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("in");
  const std::string path = local_ + "/moving.bin";
  const std::string bytes = PatternBytes(600 * 1024);
  static std::string g_path;
  g_path = path;

  WriteFile(path, bytes);
  Record().cancelAtCall = -1;
  int (*grow)(float, const char*) = [](float, const char*) {
    if (Record().progress.empty()) std::ofstream(g_path, std::ios::app) << "more bytes";
    Record().progress.push_back({0.0F, std::nullopt});
    return 0;
  };
  char buffer[1024] = "";
  EXPECT_EQ(
      UL_UploadFiles(path.c_str(), url_.c_str(), server_.User().c_str(), server_.Password().c_str(),
                     server_.RemotePath("in").c_str(), buffer, nullptr, grow),
      UL_OK)
      << buffer;
  EXPECT_EQ(ReadFile(RemoteFile("in/moving.bin")), bytes);

  Record() = HostRecord{};
  WriteFile(path, bytes);
  int (*shrink)(float, const char*) = [](float, const char*) {
    if (Record().progress.empty()) fs::resize_file(g_path, 1000);
    Record().progress.push_back({0.0F, std::nullopt});
    return 0;
  };
  EXPECT_EQ(
      UL_UploadFiles(path.c_str(), url_.c_str(), server_.User().c_str(), server_.Password().c_str(),
                     server_.RemotePath("in").c_str(), buffer, nullptr, shrink),
      UL_E_OPEN_LOCAL);
  errorText_ = buffer;
  EXPECT_NE(errorText_.find("cannot be opened or read"), std::string::npos) << errorText_;
  EXPECT_NE(errorText_.find(path), std::string::npos) << errorText_;
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileOnServer,
                         ::testing::Values(ServerKind::kPyftpdlib, ServerKind::kVsftpd),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

class HostileServer : public UploadTest {
 protected:
  void TearDown() override {
    ActiveRemovalLimits() = RemovalLimits{};
    UploadTest::TearDown();
  }
};

// A directory reply that cannot be read plainly leaves no remote base to build on: the
// tree must not land at the server root with success.
TEST_F(HostileServer, UnreadableCurrentDirectory) {
  for (const char* reply : {"257 /unquoted is the directory", "257 \"\" is the directory",
                            "257 \"relative\" is the directory", "257 \"/open"}) {
    SCOPED_TRACE(reply);
    Record() = HostRecord{};
    UL_START_SERVER(ServerKind::kPyftpdlib, {"--pwd-reply", reply});
    WriteFile(local_ + "/pics/a.txt", "a");
    WriteFile(local_ + "/pics/sub/b.txt", "b");
    EXPECT_EQ(Upload(local_ + "/pics", ""), UL_E_NO_REMOTE_DIR);
    EXPECT_NE(errorText_.find("did not name its current directory"), std::string::npos)
        << errorText_;
    EXPECT_TRUE(fs::is_empty(server_.Root()));
    server_.Stop();
  }
}

// A folder named x"y on a server that does not double quotes in its directory reply:
// the reply is refused, and nothing in the sibling x (which the reply seems to name) is
// deleted.
TEST_F(HostileServer, UndoubledQuoteInDirectoryReply) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--pwd-no-doubling"});
  server_.MakeDirectory("site/x\"y");
  server_.MakeDirectory("site/x");
  WriteFile(RemoteFile("site/x\"y/old.txt"), "old");
  WriteFile(RemoteFile("site/x/old.txt"), "sibling");
  WriteFile(local_ + "/pics/x\"y/new.txt", "new");
  EXPECT_EQ(Upload(local_ + "/pics", "/site", false), UL_E_MAKE_DIR);
  EXPECT_EQ(ReadFile(RemoteFile("site/x/old.txt")), "sibling");
  EXPECT_EQ(ReadFile(RemoteFile("site/x\"y/old.txt")), "old");
  EXPECT_EQ(CountCommands(trace_, "DELE"), 0U);
}

// A server that takes the client somewhere else than the folder it asked for (as a
// name expansion would) gets nothing deleted at all.
TEST_F(HostileServer, UnexpectedPositionDeletesNothing) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--cwd-lands-in", "/elsewhere", "--refuse", "MKD"});
  server_.MakeDirectory("elsewhere");
  WriteFile(RemoteFile("elsewhere/precious.txt"), "precious");
  WriteFile(local_ + "/pics/trip/new.txt", "new");
  EXPECT_EQ(Upload(local_ + "/pics", "/site", false), UL_E_MAKE_DIR);
  EXPECT_NE(errorText_.find("nothing more was deleted"), std::string::npos) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("elsewhere/precious.txt")), "precious");
  EXPECT_EQ(CountCommands(trace_, "DELE"), 0U);
  EXPECT_EQ(CountCommands(trace_, "RMD"), 0U);
}

// Listings without end: wide levels, a tree that doubles at every level, and names
// that would fill the memory. Each removal stops at its bound and says so.
TEST_F(HostileServer, RemovalWorkIsBounded) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    RemovalLimits limits;
    const char* text;
  };
  const Case cases[] = {
      {"doubling", {"--tree-width", "2"}, {kMaxRemoveDepth, 300, 1 << 20}, "more entries"},
      {"deep", {}, {kMaxRemoveDepth, 200000, 1 << 20}, "deeper than a removal may go"},
      {"long names",
       {"--tree-width", "50", "--tree-name-length", "200"},
       {kMaxRemoveDepth, 200000, 64 * 1024},
       "more subfolders than a removal may remember"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record() = HostRecord{};
    trace_.clear();
    ActiveRemovalLimits() = c.limits;
    std::vector<std::string> options = {"--endless-tree", "--refuse", "MKD"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    UL_START_SERVER(ServerKind::kPyftpdlib, options);
    WriteFile(local_ + "/pics/sub/x.txt", "x");
    EXPECT_EQ(Upload(local_ + "/pics", "/", false), UL_E_MAKE_DIR);
    EXPECT_NE(errorText_.find(c.text), std::string::npos) << errorText_;
    // One per level, and three on the way in: the parent, and the folder entered and left
    // before it is deleted as a link.
    EXPECT_LE(CountCommands(trace_, "CWD"), static_cast<std::size_t>(kMaxRemoveDepth) + 3);
    EXPECT_LE(CountCommands(trace_, "LIST"), c.limits.entries);
    server_.Stop();
  }
}

// Preliminary replies without end do not extend the wait for the final one.
TEST_F(HostileServer, EndlessPreliminaryRepliesTimeOut) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--endless-preliminary", "MKD"});
  net::FtpConnection connection("127.0.0.1", server_.Port(), server_.User(), server_.Password());
  // Short, once logged in: a certain timeout, with a 150 line every 0.3 s during it.
  net::ActiveFtpTimeouts().reply = std::chrono::milliseconds(1000);
  EXPECT_FALSE(connection.CreateDirectory("made"));
  EXPECT_EQ(connection.GetLastError().code, net::ErrorCode::kTimeout);
}

// A listing that drips a byte now and then is cut once it falls behind the minimum rate.
TEST_F(HostileServer, DrippingListingIsCut) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--drip-listing"});
  net::FtpConnection connection("127.0.0.1", server_.Port(), server_.User(), server_.Password());
  // Short, once logged in: the listing falls behind the minimum rate after 1 s.
  net::ActiveFtpTimeouts().dataTransfer = std::chrono::milliseconds(1000);
  std::vector<net::ListingEntry> entries;
  EXPECT_FALSE(connection.List("", entries));
  EXPECT_EQ(connection.GetLastError().code, net::ErrorCode::kTimeout);
}

// A listing that keeps above the minimum rate still ends within its whole bound, and
// only its data connection is cut: the session goes on.
TEST_F(HostileServer, ListingEndsWithinItsBound) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--drip-listing"});
  net::FtpConnection connection("127.0.0.1", server_.Port(), server_.User(), server_.Password());
  auto& timeouts = net::ActiveFtpTimeouts();
  timeouts.minimumTransferRate = 1;
  timeouts.listing = std::chrono::milliseconds(1500);
  std::vector<net::ListingEntry> entries;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(connection.List("", entries));
  EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(connection.GetLastError().text,
            "The FTP server did not send the whole listing within 1 s");
  std::string here;
  EXPECT_TRUE(connection.GetCurrentDirectory(here)) << connection.GetLastError().text;

  // A folder's listing asked for with every entry, and plainly where that fails, is
  // bound as one: the plain LIST is not tried once the time is up.
  trace_.clear();
  net::FtpFileFind find(connection);
  EXPECT_FALSE(find.FindFile(""));
  EXPECT_EQ(CountCommands(trace_, "LIST"), 1U);
  EXPECT_EQ(connection.GetLastError().text,
            "The FTP server did not send the whole listing within 1 s");
}

// A password with a control byte, echoed by the server, is masked before the reply is
// rewritten for display.
TEST_F(HostileServer, PasswordWithControlByteIsMasked) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--echo-pass"});
  WriteFile(local_ + "/a.txt", "a");
  const std::string password = "Sec\x01ret" + RandomSecret();
  char buffer[1024] = "";
  EXPECT_EQ(UL_UploadFiles((local_ + "/a.txt").c_str(), url_.c_str(), server_.User().c_str(),
                           password.c_str(), "/", buffer, nullptr, nullptr),
            UL_E_CONNECT);
  errorText_ = buffer;
  EXPECT_NE(errorText_.find("530 Login incorrect with password ****"), std::string::npos)
      << errorText_;
  EXPECT_EQ(errorText_.find(password.substr(4)), std::string::npos) << errorText_;
  for (const std::string& line : trace_)
    EXPECT_EQ(line.find(password.substr(4)), std::string::npos) << line;
}

struct LinkCase {
  const char* name;
  ServerKind kind;
  std::vector<std::string> options;
  bool linkIsTheFolder;  // the replaced folder itself is the link, not an entry in it
  // The link belongs to another user (root), in a folder of root's with the sticky bit
  // open to all (1777): the FTP user may not delete it, only what it points to.
  bool stickyForeignLink = false;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkedFolder : public UploadTest, public ::testing::WithParamInterface<LinkCase> {};

// Replacing a folder never deletes what a link in it (or the folder itself, when it is a
// link) points to, also on a server that lists the link as a folder and shows the path
// through it after entering it. Where the link may not be deleted and the server gives
// facts, they stop the replacement before anything in the link is deleted.
TEST_P(LinkedFolder, ReplacementKeepsTheLinkTarget) {
  const LinkCase& c = GetParam();
  UL_START_SERVER(c.kind, c.options);
  server_.MakeDirectory("site/precious");
  WriteFile(RemoteFile("site/precious/a"), "a");
  WriteFile(RemoteFile("site/precious/b"), "b");
  const std::string holder = c.linkIsTheFolder ? "site" : "site/dir";
  const std::string link = c.linkIsTheFolder ? "site/dir" : "site/dir/link";
  if (!c.linkIsTheFolder) server_.MakeDirectory("site/dir");
  if (!c.linkIsTheFolder && !c.stickyForeignLink) WriteFile(RemoteFile("site/dir/old.txt"), "old");
  fs::create_directory_symlink(c.linkIsTheFolder ? "precious" : "../precious", RemoteFile(link));
  if (c.stickyForeignLink) {
    ASSERT_EQ(chown(RemoteFile(holder).c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(RemoteFile(holder).c_str(), 01777), 0);
  }
  WriteFile(local_ + "/pics/dir/new.txt", "new");
  const int result = Upload(local_ + "/pics", server_.RemotePath("site"));
  EXPECT_EQ(ReadFile(RemoteFile("site/precious/a")), "a");
  EXPECT_EQ(ReadFile(RemoteFile("site/precious/b")), "b");
  if (c.stickyForeignLink) {
    EXPECT_EQ(result, UL_E_MAKE_DIR) << errorText_;
    EXPECT_EQ(errorText_.rfind("The FTP server's facts show that \"" + server_.RemotePath(link) +
                                   "\" is not the folder its path names",
                               0),
              0U)
        << errorText_;
    EXPECT_TRUE(fs::is_symlink(RemoteFile(link)));
    return;
  }
  EXPECT_EQ(result, UL_OK) << errorText_;
  EXPECT_FALSE(fs::is_symlink(RemoteFile("site/dir")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(RemoteFile("site/dir/link"))));
  EXPECT_FALSE(fs::exists(RemoteFile("site/dir/old.txt")));
  EXPECT_EQ(ReadFile(RemoteFile("site/dir/new.txt")), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, LinkedFolder,
    ::testing::Values(
        LinkCase{"following_link_inside", ServerKind::kPyftpdlib, {"--follow-links"}, false},
        LinkCase{"following_link_is_the_folder", ServerKind::kPyftpdlib, {"--follow-links"}, true},
        LinkCase{"vsftpd_link_inside", ServerKind::kVsftpd, {}, false},
        LinkCase{"vsftpd_link_is_the_folder", ServerKind::kVsftpd, {}, true},
        // ProFTPD lists a link as a folder and shows the path through it; its facts name
        // the link's target.
        LinkCase{"proftpd_link_inside", ServerKind::kProftpd, {}, false},
        LinkCase{"proftpd_link_is_the_folder", ServerKind::kProftpd, {}, true},
        LinkCase{"proftpd_sticky_link_inside", ServerKind::kProftpd, {}, false, true},
        LinkCase{"proftpd_sticky_link_is_the_folder", ServerKind::kProftpd, {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A local folder that cannot be read or searched, and a root that does not exist, are
// failures with their path, not an empty tree. The upload runs as an unprivileged user,
// since root reads and searches any folder.
TEST_F(HostileServer, LocalFailuresAreReported) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
  struct Case {
    const char* name;
    const char* root;    // below local_
    const char* locked;  // the folder that is reported, below local_ (null: the root)
    mode_t mode;
    bool sendsFirstFile;  // a.txt, before the locked folder, is sent
  };
  const Case cases[] = {
      {"unreadable_subfolder", "pics", "pics/locked", 0, true},
      {"unsearchable_subfolder", "pics", "pics/locked", 0644, true},
      {"unsearchable_root", "pics/locked", nullptr, 0644, false},
      {"missing_root", "pics/mistyped", nullptr, 0755, false},
  };
  chmod(local_.c_str(), 0755);
  server_.MakeDirectory("site");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(server_.Root() + "/site");
    server_.MakeDirectory("site");
    WriteFile(local_ + "/pics/a.txt", "a");
    WriteFile(local_ + "/pics/locked/b.txt", "b");
    WriteFile(local_ + "/pics/z.txt", "z");
    chmod((local_ + "/pics").c_str(), 0755);
    chmod((local_ + "/pics/locked").c_str(), c.mode);
    int result = 0;
    const bool ran = UploadAsNobody(local_ + "/" + c.root, "/site", result);
    chmod((local_ + "/pics/locked").c_str(), 0755);
    ASSERT_TRUE(ran);
    EXPECT_EQ(result, UL_E_OPEN_LOCAL);
    const std::string reported = local_ + "/" + (c.locked != nullptr ? c.locked : c.root);
    EXPECT_NE(errorText_.find("\"" + reported + "\""), std::string::npos) << errorText_;
    EXPECT_EQ(ReadFile(RemoteFile("site/a.txt")).has_value(), c.sendsFirstFile);
    EXPECT_FALSE(ReadFile(RemoteFile("site/b.txt")).has_value());
    EXPECT_FALSE(ReadFile(RemoteFile("site/z.txt")).has_value());
  }
}

// Local folders are walked through descriptors: a tree whose paths pass PATH_MAX is
// still listed and read to the bottom (its remote mirror is the server's business).
TEST(LocalTree, DeeperThanPathMax) {
  char pattern[] = "/tmp/ul-deep-XXXXXX";
  const std::string root = mkdtemp(pattern);
  const std::string name(200, 'n');
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  constexpr int kLevels = 30;  // 30 * 201 characters: beyond PATH_MAX (4096)
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  const int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(write(file, "deep", 4), 4);
  close(file);
  close(fd);

  std::vector<local::Folder> folders(kLevels + 1);
  ASSERT_TRUE(folders[0].Open(root));
  std::vector<local::Entry> entries;
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_TRUE(folders[level].List(entries));
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, local::Kind::kDirectory);
    ASSERT_TRUE(folders[level + 1].OpenIn(folders[level], entries[0].name)) << level;
  }
  ASSERT_TRUE(folders[kLevels].List(entries));
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_EQ(folders[kLevels].FileSize("bottom.txt"), 4U);
  local::ReadOnlyFile bottom;
  ASSERT_TRUE(bottom.OpenIn(folders[kLevels], "bottom.txt"));
  char bytes[8] = "";
  EXPECT_EQ(bottom.ReadFully(bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "deep");
  bottom.Close();
  folders.clear();
  // Removed from the bottom up through descriptors too, since the paths are too long.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

}  // namespace
}  // namespace ul::test
