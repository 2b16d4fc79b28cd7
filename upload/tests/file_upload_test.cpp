// The file way of UL_UploadFiles against real servers: bytes, progress, cancel, the
// overwrite question, and every failure the issue of a file can meet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "system_calls.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

// Tests compare errorText_ with this where the call must overwrite the prefilled buffer with an
// empty text.
const std::string kNoText;

class FileUploadOnServer : public UploadTest, public ::testing::WithParamInterface<ServerKind> {};

// Sizes around the block size, and a few MiB.
TEST_P(FileUploadOnServer, SendsExactBytes) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("in");
  // Empty, one byte, around one block (1023, 1024, 1025), between one and two blocks, exactly two,
  // and 3 MiB.
  for (const std::size_t size : {0UL, 1UL, 1023UL, 1024UL, 1025UL, 1500UL, 2048UL, 3UL << 20}) {
    SCOPED_TRACE(size);
    Record() = HostRecord{};
    const std::string name = "f" + std::to_string(size) + ".bin";
    // Seeding the pattern with the size gives each file different bytes.
    const std::string bytes = PatternBytes(size, static_cast<unsigned>(size));
    WriteFile(local_ + "/" + name, bytes);
    ASSERT_EQ(Upload(local_ + "/" + name, server_.RemotePath("in")), UL_OK) << errorText_;
    EXPECT_EQ(errorText_, std::string(1023, 'Z'));  // untouched on success
    EXPECT_EQ(ReadFile(RemoteFile("in/" + name)), bytes);
    // An empty file still gets one progress call; otherwise one call per started block, e.g. 1025
    // gives (1025 + 1023) / 1024 = 2; the +1 below is the closing call.
    const std::size_t blocks = size == 0 ? 1 : (size + 1023) / 1024;
    ASSERT_EQ(Record().progress.size(), blocks + 1);
    EXPECT_EQ(Record().progress.back().percent, 100.0F);
    // A fresh directory holds no same.txt, so only the two connection messages are sent.
    ASSERT_EQ(Record().messages.size(), 2U);
    EXPECT_EQ(Record().messages[0].message, static_cast<UINT>(UM_UPLOAD_CONNECTING));
    EXPECT_EQ(Record().messages[1].message, static_cast<UINT>(UM_UPLOAD_CONNECTED));
  }
}

TEST_P(FileUploadOnServer, OverwriteQuestion) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("in");
  const std::string bytes = PatternBytes(1500, 7);
  WriteFile(local_ + "/same.txt", bytes);
  // The first upload puts the file there, so the next ones meet an existing file.
  ASSERT_EQ(Upload(local_ + "/same.txt", server_.RemotePath("in")), UL_OK) << errorText_;

  WriteFile(local_ + "/same.txt", "new");
  Record() = HostRecord{};
  // A reply of 0 declines the overwrite.
  Record().fileExistsReply = 0;
  EXPECT_EQ(Upload(local_ + "/same.txt", server_.RemotePath("in")), UL_ABORTED);
  EXPECT_EQ(errorText_, kNoText);
  // Connecting, connected, then the question carrying only the bare file name.
  ASSERT_EQ(Record().messages.size(), 3U);
  EXPECT_EQ(Record().messages[2].message, static_cast<UINT>(UM_UPLOAD_FILE_EXISTS));
  EXPECT_EQ(Record().messages[2].text, "same.txt");
  // A declined file gets no progress call at all, not even the closing one that the directory way
  // sends.
  EXPECT_TRUE(Record().progress.empty());
  EXPECT_EQ(ReadFile(RemoteFile("in/same.txt")), bytes);

  Record() = HostRecord{};
  // A reply of 2 accepts the overwrite.
  Record().fileExistsReply = 2;
  EXPECT_EQ(Upload(local_ + "/same.txt", server_.RemotePath("in")), UL_OK);
  EXPECT_EQ(ReadFile(RemoteFile("in/same.txt")), "new");

  Record() = HostRecord{};
  WriteFile(local_ + "/same.txt", "newer");
  // Without a window nothing is asked and the existing file is overwritten.
  EXPECT_EQ(Upload(local_ + "/same.txt", server_.RemotePath("in"), false, false), UL_OK);
  EXPECT_TRUE(Record().messages.empty());
  EXPECT_EQ(ReadFile(RemoteFile("in/same.txt")), "newer");
}

TEST_P(FileUploadOnServer, NewFileInNonEmptyDirectoryIsNoQuestion) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("in");
  // Only a file with the same name raises the question; other files in the folder do not.
  WriteFile(RemoteFile("in/other.txt"), "x");
  WriteFile(local_ + "/fresh.txt", "fresh");
  ASSERT_EQ(Upload(local_ + "/fresh.txt", server_.RemotePath("in")), UL_OK) << errorText_;
  EXPECT_EQ(Record().messages.size(), 2U);
  EXPECT_EQ(ReadFile(RemoteFile("in/fresh.txt")), "fresh");
}

TEST_P(FileUploadOnServer, MissingRemoteDirectory) {
  UL_START_SERVER(GetParam());
  WriteFile(local_ + "/a.txt", "a");
  // The file way reports a missing target folder as UL_E_NO_REMOTE_DIR.
  EXPECT_EQ(Upload(local_ + "/a.txt", server_.RemotePath("nowhere")), UL_E_NO_REMOTE_DIR);
  // The folder, and the server's reason.
  const std::string named =
      "The remote folder \"" + server_.RemotePath("nowhere") + "\" cannot be entered: 550 ";
  // Compares only the prefix, since the server's reason after "550 " varies between servers.
  EXPECT_EQ(errorText_.substr(0, named.size()), named) << errorText_;
  // The upload stops before any block is sent.
  EXPECT_TRUE(Record().progress.empty());
  // Nothing landed in the login directory either.
  EXPECT_FALSE(ReadFile(RemoteFile("a.txt")).has_value());
}

// Bytes travel in large chunks, but a cancel after block k leaves exactly k blocks on the
// server, also when k lies in the middle of a chunk, and the host has seen one progress
// call per block with the same percentages as block by block.
TEST_P(FileUploadOnServer, CancelInTheMiddleOfALargeChunk) {
  UL_START_SERVER(GetParam());
  server_.MakeDirectory("in");
  // 600 * 1024 + 77 = 614477 bytes, 601 blocks, the last one 77 bytes long.
  const std::size_t size = 600 * 1024 + 77;
  const std::string bytes = PatternBytes(size, 11);
  WriteFile(local_ + "/chunked.bin", bytes);
  // Cancel points at the start, in the middle and at two neighbouring blocks.
  for (const int cancelAt : {300, 0, 255, 256}) {
    SCOPED_TRACE(cancelAt);
    Record() = HostRecord{};
    // Calls count from zero, so cancelling at call k leaves k + 1 blocks, e.g. 0 leaves 1024 bytes
    // and 2 progress calls.
    Record().cancelAtCall = cancelAt;
    EXPECT_EQ(Upload(local_ + "/chunked.bin", server_.RemotePath("in")), UL_E_CANCELLED);
    const auto blocks = static_cast<std::size_t>(cancelAt) + 1;
    EXPECT_EQ(ReadFile(RemoteFile("in/chunked.bin")), bytes.substr(0, blocks * 1024));
    ASSERT_EQ(Record().progress.size(), blocks + 1);
    // After block i + 1 the percentage is (i + 1) * 1024 * 100 / size; the first is 102400 /
    // 614477, about 0.1666.
    for (std::size_t i = 0; i < blocks; ++i)
      ASSERT_FLOAT_EQ(Record().progress[i].percent,
                      static_cast<float>((i + 1) * 1024 * 100.0 / static_cast<double>(size)))
          << i;
    // A cancel still ends with the closing call at 100.
    EXPECT_EQ(Record().progress.back().percent, 100.0F);
  }
}

TEST_P(FileUploadOnServer, WrongPasswordIsRefusedLogin) {
  UL_START_SERVER(GetParam());
  WriteFile(local_ + "/a.txt", "a");
  char buffer[1024] = "untouched";
  // A random password makes it unlikely to match the server's or to appear in the error text by
  // chance.
  const std::string wrong = RandomSecret();
  // Called directly because the Upload helper sends the right password.
  EXPECT_EQ(UL_UploadFiles((local_ + "/a.txt").c_str(), url_.c_str(), server_.User().c_str(),
                           wrong.c_str(), "/", buffer, RecordingWindow(), &RecordingProgress),
            UL_E_CONNECT);
  errorText_ = buffer;
  EXPECT_NE(errorText_.find("refused the login"), std::string::npos) << errorText_;
  // The reason never echoes the password.
  EXPECT_EQ(errorText_.find(wrong), std::string::npos);
  // The login fails after the connecting message, so the connected message never comes.
  ASSERT_EQ(Record().messages.size(), 1U);
  // No block was sent.
  EXPECT_TRUE(Record().progress.empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, FileUploadOnServer,
                         ::testing::Values(ServerKind::kPyftpdlib, ServerKind::kVsftpd),
                         [](const auto& info) { return std::string(ServerName(info.param)); });

class FileUpload : public UploadTest {};

TEST_F(FileUpload, ProgressSequenceOf1500Bytes) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/p.bin", PatternBytes(1500));
  ASSERT_EQ(Upload(local_ + "/p.bin", "/"), UL_OK) << errorText_;
  const auto& calls = Record().progress;
  ASSERT_EQ(calls.size(), 3U);
  // First block 1024 of 1500 bytes, 68.27 percent; the second block reaches 100, and the closing
  // call repeats 100.
  EXPECT_FLOAT_EQ(calls[0].percent, static_cast<float>(1024 * 100.0 / 1500));
  EXPECT_EQ(calls[1].percent, 100.0F);
  EXPECT_EQ(calls[2].percent, 100.0F);
  // In the file way no progress call carries a path.
  for (const auto& call : calls) EXPECT_FALSE(call.path.has_value());
}

TEST_F(FileUpload, CancelAtChosenBlock) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  const std::string bytes = PatternBytes(5000);
  WriteFile(local_ + "/c.bin", bytes);
  Record().cancelAtCall = 1;  // after the second block
  EXPECT_EQ(Upload(local_ + "/c.bin", "/"), UL_E_CANCELLED);
  EXPECT_EQ(errorText_, kNoText);
  ASSERT_EQ(Record().progress.size(), 3U);  // two blocks, then the closing call
  EXPECT_EQ(Record().progress[2].percent, 100.0F);
  // The two sent blocks, 2048 bytes, stay on the server.
  EXPECT_EQ(ReadFile(RemoteFile("c.bin")), bytes.substr(0, 2048));
}

TEST_F(FileUpload, CancelAfterLastBlockKeepsCompleteFile) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/c.bin", "tiny");
  // Call 0 is the only block of the four-byte file, so the cancel comes after all data was sent.
  Record().cancelAtCall = 0;
  // The upload still reports UL_E_CANCELLED, yet the remote file is complete.
  EXPECT_EQ(Upload(local_ + "/c.bin", "/"), UL_E_CANCELLED);
  EXPECT_EQ(ReadFile(RemoteFile("c.bin")), "tiny");
}

// A sparse file just above 4 GiB: with 32-bit lengths it would count as 1 byte long,
// report 100000 % and stop after its first block as if complete.
TEST_F(FileUpload, LengthsAbove4GiB) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  const std::string path = local_ + "/huge.bin";
  WriteFile(path, "");
  // 2^32 + 1 = 4294967297 bytes; resize_file extends with zero bytes, which is why the remote
  // bytes below are zeros.
  std::filesystem::resize_file(path, (std::uint64_t{1} << 32) + 1);
  Record().cancelAtCall = 1;
  EXPECT_EQ(Upload(path, "/"), UL_E_CANCELLED);
  ASSERT_EQ(Record().progress.size(), 3U);
  // The first block is 1024 * 100 / 4294967297, about 0.0000024 percent.
  EXPECT_FLOAT_EQ(Record().progress[0].percent, static_cast<float>(1024 * 100.0 / 4294967297.0));
  EXPECT_EQ(ReadFile(RemoteFile("huge.bin")), std::string(2048, '\0'));
}

TEST_F(FileUpload, RefusedStor) {
  // The test server refuses STOR, so the remote file cannot be opened for writing.
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--refuse", "STOR"});
  WriteFile(RemoteFile("r.txt"), "old");
  WriteFile(local_ + "/r.txt", "new");
  // A refused STOR is UL_E_CREATE_REMOTE, and the server's reply goes into the text.
  EXPECT_EQ(Upload(local_ + "/r.txt", "/"), UL_E_CREATE_REMOTE);
  EXPECT_NE(errorText_.find("550 Refused by the test server."), std::string::npos) << errorText_;
  EXPECT_TRUE(Record().progress.empty());
  // The refusal leaves the old remote file untouched.
  EXPECT_EQ(ReadFile(RemoteFile("r.txt")), "old");
}

TEST_F(FileUpload, ErrorReplyAfterTheDataIsTransferFailure) {
  // The server takes all the data and only then sends an error reply.
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--late-stor-reply", "451 Disk full after all."});
  WriteFile(local_ + "/l.bin", PatternBytes(3000));
  // An error reply after the data counts as UL_E_TRANSFER, and the text is exactly the reply.
  EXPECT_EQ(Upload(local_ + "/l.bin", "/"), UL_E_TRANSFER);
  EXPECT_EQ(errorText_, "451 Disk full after all.");
  ASSERT_FALSE(Record().progress.empty());
  // The blocks were sent, so progress still closes at 100.
  EXPECT_EQ(Record().progress.back().percent, 100.0F);
}

// A reason longer than the caller's buffer holds is cut to 1023 characters and its NUL;
// nothing past the 1024 bytes is written.
TEST_F(FileUpload, LongErrorTextIsCutTo1023Characters) {
  // 4 + 2000 = 2004 characters, well over the 1023 the buffer keeps.
  const std::string reply = "451 " + std::string(2000, 'x');
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--late-stor-reply", reply});
  WriteFile(local_ + "/l.bin", "data");
  char buffer[1100];
  // The Z fill shows any write past the 1024 bytes.
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(UL_UploadFiles((local_ + "/l.bin").c_str(), url_.c_str(), server_.User().c_str(),
                           server_.Password().c_str(), "/", buffer, nullptr, nullptr),
            UL_E_TRANSFER);
  // The NUL sits at index 1023, after 1023 characters.
  ASSERT_EQ(buffer[1023], '\0');
  errorText_ = buffer;
  EXPECT_EQ(errorText_, reply.substr(0, 1023));
  // 1100 - 1024 = 76 bytes past the limit must still be Z.
  EXPECT_EQ(std::string(buffer + 1024, sizeof buffer - 1024), std::string(76, 'Z'));
}

TEST_F(FileUpload, DroppedConnectionMidTransfer) {
  // The test server drops the connection after 4096 bytes.
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--drop-after", "4096"});
  WriteFile(local_ + "/d.bin", PatternBytes(2 << 20));
  EXPECT_EQ(Upload(local_ + "/d.bin", "/"), UL_E_TRANSFER);
  EXPECT_FALSE(errorText_.empty());
  // The remote file, if there is one, stays shorter than the 2 MiB sent.
  EXPECT_LT(ReadFile(RemoteFile("d.bin")).value_or("").size(), std::size_t{2 << 20});
}

TEST_F(FileUpload, UnreadableLocalFileLeavesRemoteFileAlone) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(RemoteFile("gone.txt"), "keep me");
  // A FIFO is no regular file: opening it for the upload is refused, not blocked on.
  ASSERT_EQ(mkfifo((local_ + "/gone.txt").c_str(), 0600), 0);
  // Without a window no question is asked for the existing gone.txt, and the open fails with
  // UL_E_OPEN_LOCAL.
  EXPECT_EQ(Upload(local_ + "/gone.txt", "/", false), UL_E_OPEN_LOCAL);
  ASSERT_EQ(Record().progress.size(), 1U);  // the closing call only
  // The remote file is not replaced when the local side cannot be read.
  EXPECT_EQ(ReadFile(RemoteFile("gone.txt")), "keep me");
}

TEST_F(FileUpload, ClosedPortGivesConnectText) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  const std::uint16_t port = server_.Port();
  // Stopping the server leaves its port closed, so the connect is refused.
  server_.Stop();
  url_ = "ftp://127.0.0.1:" + std::to_string(port);
  WriteFile(local_ + "/a.txt", "a");
  EXPECT_EQ(Upload(local_ + "/a.txt", "/"), UL_E_CONNECT);
  // The text names the host and the port that were tried.
  EXPECT_NE(
      errorText_.find("Cannot connect to the FTP server 127.0.0.1 port " + std::to_string(port)),
      std::string::npos)
      << errorText_;
  // The system's reason for the closed port says the connection was refused.
  EXPECT_NE(errorText_.find("refused"), std::string::npos) << errorText_;
}

TEST_F(FileUpload, UrlForms) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  const std::string port = std::to_string(server_.Port());
  WriteFile(local_ + "/u.txt", "u");
  // A bare host:port, the ftp scheme, an uppercase scheme with a user, password and path that are
  // ignored, and a host name.
  for (const std::string& url :
       {"127.0.0.1:" + port, "ftp://127.0.0.1:" + port,
        "FTP://someone:pw@127.0.0.1:" + port + "/ignored/path", "localhost:" + port}) {
    SCOPED_TRACE(url);
    url_ = url;
    // Without a window no question is asked when the file already exists from the previous form.
    EXPECT_EQ(Upload(local_ + "/u.txt", "/", false), UL_OK) << errorText_;
  }
}

// Without a port the URL means port 21, whatever answers there.
TEST_F(FileUpload, UrlWithoutPortUsesPort21) {
  // No server is started, so the call fails whatever it reaches; only the port it tried matters.
  url_ = "ftp://127.0.0.1";
  WriteFile(local_ + "/a.txt", "a");
  EXPECT_NE(Upload(local_ + "/a.txt", "/"), UL_OK);
  // The trace records the connect attempt with port 21.
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "connect 127.0.0.1 port 21"), trace_.end());
}

TEST_F(FileUpload, NonFtpUrlsFailWithoutTraffic) {
  WriteFile(local_ + "/a.txt", "a");
  // Other schemes, an empty host, an empty host with a port, port 99999 beyond 65535, and a space
  // in the host.
  for (const char* url : {"http://127.0.0.1:1/", "https://127.0.0.1", "ftp://", "ftp://:21",
                          "ftp://127.0.0.1:99999", "ftp://bad host"}) {
    SCOPED_TRACE(url);
    Record() = HostRecord{};
    trace_.clear();
    url_ = url;
    // Each URL is rejected before any connection: UL_E_CONNECT with an empty text.
    EXPECT_EQ(Upload(local_ + "/a.txt", "/"), UL_E_CONNECT);
    EXPECT_EQ(errorText_, kNoText);
    // The trace stays empty, so no connect was tried.
    EXPECT_TRUE(trace_.empty());
    // Only the connecting message is sent.
    ASSERT_EQ(Record().messages.size(), 1U);
    EXPECT_EQ(Record().messages[0].message, static_cast<UINT>(UM_UPLOAD_CONNECTING));
    EXPECT_TRUE(Record().progress.empty());
  }
}

TEST_F(FileUpload, NullErrorBufferAndNullTexts) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  // All pointers null with a non-FTP URL: UL_E_CONNECT without a crash.
  EXPECT_EQ(
      UL_UploadFiles(nullptr, "http://x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      UL_E_CONNECT);
  // A null buffer with a refused login also just returns; UL_E_CONNECT despite the missing local
  // file shows the login fails before the file is opened.
  EXPECT_EQ(UL_UploadFiles((local_ + "/missing.txt").c_str(), url_.c_str(), "nobody", "wrong", "/",
                           nullptr, nullptr, nullptr),
            UL_E_CONNECT);
}

// Whatever fails inside (here memory, as the socket is made), nothing is thrown to the
// host: the call answers like a failed allocation and leaves the buffer alone.
TEST_F(FileUpload, NoExceptionCrossesTheExport) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/a.txt", "a");
  // A lambda without captures converts to the function pointer the table holds; it throws as the
  // first socket is made.
  net::ActiveSystemCalls().socket = [](int, int, int) -> int { throw std::bad_alloc(); };
  const int result = Upload(local_ + "/a.txt", "/");
  // The table is restored before the checks so that later tests get the real calls.
  net::ActiveSystemCalls() = net::RealSystemCalls();
  // The exception is caught inside and the call answers UL_ABORTED.
  EXPECT_EQ(result, UL_ABORTED);
  // The buffer keeps its Z fill, so nothing is written on this path.
  EXPECT_EQ(errorText_, std::string(1023, 'Z'));
}

TEST_F(FileUpload, LineBreaksInArgumentsAreRefusedBeforeSending) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/a.txt", "a");
  // The line break in the remote folder stops it before CWD, giving UL_E_NO_REMOTE_DIR.
  EXPECT_EQ(Upload(local_ + "/a.txt", "/\r\nDELE x"), UL_E_NO_REMOTE_DIR);
  // The smuggled DELE never appears among the traced lines.
  for (const std::string& line : trace_) EXPECT_EQ(line.find("DELE"), std::string::npos) << line;
  char buffer[1024];
  // A line break in the user name fails the login with UL_E_CONNECT before USER is sent.
  EXPECT_EQ(UL_UploadFiles((local_ + "/a.txt").c_str(), url_.c_str(),
                           (server_.User() + "\r\nNOOP").c_str(), server_.Password().c_str(), "/",
                           buffer, nullptr, nullptr),
            UL_E_CONNECT);
  // The smuggled NOOP never appears among the traced lines either.
  for (const std::string& line : trace_) EXPECT_EQ(line.find("NOOP"), std::string::npos) << line;
}

}  // namespace
}  // namespace ul::test
