// The FTP client layer on its own: protocol cases as data against a scripted in-process
// server (multi-line replies, 421, silence, oversized replies, login variants), and the
// directory operations, IPv6 active mode and interrupted system calls against a real one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ftp_connection.h"
#include "ftp_file_find.h"
#include "ftp_settings.h"
#include "system_calls.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

using net::ErrorCode;
using net::FtpConnection;
using net::InternetException;

// One scripted exchange: after the client's line starting with `expect` (nothing for the
// greeting), the server sends `reply` (raw, line ends included; empty sends nothing).
struct Step {
  std::string expect;
  std::string reply;
};

// A control-connection peer in a thread of the test: plays the steps in order, records
// every line it receives, also after the last step, until the client closes.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<Step> steps) : steps_(std::move(steps)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPeer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  std::uint16_t Port() const { return port_; }
  // Every line the client sent, once it has closed its end (a line sent after the
  // script's last step counts too, so that "nothing more was sent" is a real check).
  std::vector<std::string> Received() {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!clientClosed_ && std::chrono::steady_clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(clientClosed_) << "the client did not close the connection";
    stop_ = true;
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  bool WaitReadable(int fd) {
    while (!stop_) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }
  // The next line from the client into received_; false once it has closed.
  bool ReadLine(int fd, std::string& pending) {
    std::size_t end;
    while ((end = pending.find("\r\n")) == std::string::npos) {
      char buffer[512];
      const ssize_t got = WaitReadable(fd) ? recv(fd, buffer, sizeof buffer, 0) : -1;
      if (got == 0) clientClosed_ = true;
      if (got <= 0) return false;
      pending.append(buffer, static_cast<std::size_t>(got));
    }
    received_.push_back(pending.substr(0, end));
    pending.erase(0, end + 2);
    return true;
  }
  void Serve() {
    if (!WaitReadable(listener_)) return;
    const int fd = accept(listener_, nullptr, nullptr);
    std::string pending;
    bool open = true;
    for (const Step& step : steps_) {
      if (!step.expect.empty() && !(open = ReadLine(fd, pending))) break;
      if (!step.reply.empty()) send(fd, step.reply.data(), step.reply.size(), MSG_NOSIGNAL);
    }
    // Whatever else comes, until the end; a goodbye is answered as a server would.
    while (open && (open = ReadLine(fd, pending)))
      if (received_.back() == "QUIT") send(fd, "221 Bye\r\n", 9, MSG_NOSIGNAL);
    close(fd);
  }

  std::vector<Step> steps_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> clientClosed_{false};
  std::vector<std::string> received_;
  std::thread thread_;
};

const std::vector<Step> kLogin = {{"", "220-Hello\r\n220 Ready\r\n"},
                                  {"USER", "331 Password please\r\n"},
                                  {"PASS", "230-Welcome\r\n more text\r\n230 In\r\n"},
                                  {"TYPE", "200 Binary\r\n"}};

std::vector<Step> LoginThen(std::vector<Step> more) {
  std::vector<Step> steps = kLogin;
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// A silent peer is a certain timeout, so its cases wait only kSilentReply; every other
// exchange keeps a bound long enough for a loaded CI machine.
constexpr std::chrono::milliseconds kSilentReply{400};

class ControlProtocol : public UploadTest {};

TEST_F(ControlProtocol, MultiLineRepliesAndQuotedDirectory) {
  ScriptedPeer peer(LoginThen({{"PWD", "257 \"/a \"\"quoted\"\" dir\" is current\r\n"},
                               {"CWD", "150 odd but preliminary\r\n250 Done\r\n"}}));
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "secret-word");
  std::string directory;
  ASSERT_TRUE(connection.GetCurrentDirectory(directory));
  EXPECT_EQ(directory, "/a \"quoted\" dir");
  EXPECT_TRUE(connection.SetCurrentDirectory("sub"));
  std::string reply;
  ASSERT_TRUE(connection.GetLastResponseInfo(reply));
  EXPECT_EQ(reply, "250 Done");
  connection.Close();
  const auto received = peer.Received();
  const std::vector<std::string> expected = {"USER me", "PASS secret-word", "TYPE I",
                                             "PWD",     "CWD sub",          "QUIT"};
  EXPECT_EQ(received, expected);
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "> PASS ****"), trace_.end());
  for (const std::string& line : trace_) EXPECT_EQ(line.find("secret-word"), std::string::npos);
}

TEST_F(ControlProtocol, ServiceClosingReplyEndsTheConnection) {
  ScriptedPeer peer(LoginThen({{"MKD", "421 Going down\r\n"}}));
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "pw");
  EXPECT_FALSE(connection.CreateDirectory("x"));
  EXPECT_EQ(connection.GetLastError().code, ErrorCode::kExtendedError);
  EXPECT_EQ(connection.GetLastError().text, "421 Going down");
  EXPECT_FALSE(connection.Remove("y"));
  EXPECT_EQ(connection.GetLastError().code, ErrorCode::kInvalidState);
  EXPECT_EQ(connection.GetLastError().text, "421 Going down");  // why it is closed
  EXPECT_EQ(connection.State(), net::FtpState::kClosed);
  EXPECT_EQ(peer.Received().size(), 4U);  // nothing after MKD, not even QUIT
}

TEST_F(ControlProtocol, LoginWithoutPasswordStep) {
  ScriptedPeer peer(
      {{"", "220 Ready\r\n"}, {"USER", "230 No password needed\r\n"}, {"TYPE", "200 Binary\r\n"}});
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "unused");
  connection.Close();
  const std::vector<std::string> expected = {"USER me", "TYPE I", "QUIT"};
  EXPECT_EQ(peer.Received(), expected);
}

struct LoginFailure {
  const char* name;
  std::vector<Step> steps;
  ErrorCode code;
  const char* text;
};

TEST_F(ControlProtocol, LoginFailures) {
  const LoginFailure cases[] = {
      {"silent server", {}, ErrorCode::kTimeout, "did not answer"},
      {"closing greeting",
       {{"", "421 Too many users\r\n"}},
       ErrorCode::kCannotConnect,
       "refused the connection: 421 Too many users"},
      {"oversized greeting",
       {{"", "220 " + std::string(5000, 'x') + "\r\n"}},
       ErrorCode::kProtocolError,
       "malformed or oversized"},
      {"not ftp", {{"", "SSH-2.0-something\r\n"}}, ErrorCode::kProtocolError, "malformed"},
      {"refused password",
       {{"", "220 Ready\r\n"}, {"USER", "331 Password\r\n"}, {"PASS", "530 Login incorrect.\r\n"}},
       ErrorCode::kLoginFailure,
       "refused the login: 530 Login incorrect."},
      {"account needed",
       {{"", "220 Ready\r\n"}, {"USER", "331 Password\r\n"}, {"PASS", "332 Account?\r\n"}},
       ErrorCode::kLoginFailure,
       "refused the login: 332 Account?"},
      {"no binary type",
       {{"", "220 Ready\r\n"}, {"USER", "230 In\r\n"}, {"TYPE", "504 No\r\n"}},
       ErrorCode::kExtendedError,
       "refused binary transfers: 504 No"},
      {"dropped after greeting",
       {{"", "220 Ready\r\n"}, {"USER", ""}},
       ErrorCode::kTimeout,
       "did not answer"},
  };
  const auto usualReply = net::ActiveFtpTimeouts().reply;
  for (const LoginFailure& c : cases) {
    SCOPED_TRACE(c.name);
    net::ActiveFtpTimeouts().reply = c.code == ErrorCode::kTimeout ? kSilentReply : usualReply;
    ScriptedPeer peer(c.steps);
    try {
      FtpConnection connection("127.0.0.1", peer.Port(), "me", "pw");
      ADD_FAILURE() << "login passed";
    } catch (const InternetException& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
  }
}

TEST_F(ControlProtocol, ArgumentsWithLineBreaksAreNeverSent) {
  ScriptedPeer peer(LoginThen({}));
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "pw");
  for (const std::string& bad : {std::string("a\r\nDELE b"), std::string("a\nb"),
                                 std::string("a\0b", 3), std::string("\r")}) {
    EXPECT_FALSE(connection.SetCurrentDirectory(bad));
    EXPECT_EQ(connection.GetLastError().code, ErrorCode::kInvalidArgument);
    EXPECT_FALSE(connection.Remove(bad));
    EXPECT_FALSE(connection.CreateDirectory(bad));
    EXPECT_FALSE(connection.RemoveDirectory(bad));
    std::vector<net::ListingEntry> entries;
    EXPECT_FALSE(connection.List(bad, entries));
    EXPECT_THROW(connection.OpenFile(bad), InternetException);
  }
  connection.Close();
  const std::vector<std::string> expected = {"USER me", "PASS pw", "TYPE I", "QUIT"};
  EXPECT_EQ(peer.Received(), expected);
  EXPECT_THROW(FtpConnection("127.0.0.1", peer.Port(), "me\r\nNOOP", "pw"), InternetException);
}

TEST_F(ControlProtocol, ServerThatNeverConnectsBackTimesOut) {
  net::ActiveFtpTimeouts().dataAccept = std::chrono::milliseconds(300);
  ScriptedPeer peer(LoginThen({{"PORT", "200 OK\r\n"}, {"STOR", "150 Go ahead\r\n"}}));
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "pw");
  const auto started = std::chrono::steady_clock::now();
  try {
    connection.OpenFile("f.bin");
    ADD_FAILURE() << "no data connection, yet the file opened";
  } catch (const InternetException& error) {
    EXPECT_EQ(error.code(), ErrorCode::kTimeout);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // The server still waits for that transfer: the connection is given up.
  EXPECT_EQ(connection.State(), net::FtpState::kClosed);
}

TEST_F(ControlProtocol, ErrorReplyInsteadOfTheDataConnection) {
  ScriptedPeer peer(LoginThen(
      {{"PORT", "200 OK\r\n"}, {"STOR", "150 Go ahead\r\n425 Cannot open data connection\r\n"}}));
  FtpConnection connection("127.0.0.1", peer.Port(), "me", "pw");
  const auto started = std::chrono::steady_clock::now();
  try {
    connection.OpenFile("f.bin");
    ADD_FAILURE() << "the file opened";
  } catch (const InternetException& error) {
    EXPECT_EQ(error.code(), ErrorCode::kExtendedError);
    EXPECT_STREQ(error.what(), "425 Cannot open data connection");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(connection.State(), net::FtpState::kReady);
}

class ServerOperations : public UploadTest {};

TEST_F(ServerOperations, DirectoriesListingsAndErrors) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  server_.MakeDirectory("top/inner");
  WriteFile(RemoteFile("top/file.txt"), "12345");
  FtpConnection connection("127.0.0.1", server_.Port(), server_.User(), server_.Password());
  ASSERT_TRUE(connection.SetCurrentDirectory("/top"));
  std::string directory;
  ASSERT_TRUE(connection.GetCurrentDirectory(directory));
  EXPECT_EQ(directory, "/top");
  ASSERT_TRUE(connection.CreateDirectory("made"));

  net::FtpFileFind find(connection);
  ASSERT_TRUE(find.FindFile(""));
  std::vector<std::string> seen;
  bool more = true;
  while (more) {
    more = find.FindNextFile();
    seen.push_back(find.GetFileName() + (find.IsDirectory() ? "/" : ""));
  }
  std::sort(seen.begin(), seen.end());
  const std::vector<std::string> expected = {"file.txt", "inner/", "made/"};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(find.FindFile("absent.txt"));
  EXPECT_TRUE(find.FindFile("file.txt"));

  EXPECT_FALSE(connection.RemoveDirectory("absent"));
  EXPECT_EQ(connection.GetLastError().code, ErrorCode::kExtendedError);
  std::string reply;
  ASSERT_TRUE(connection.GetLastResponseInfo(reply));
  EXPECT_EQ(reply.substr(0, 4), "550 ");
  EXPECT_TRUE(connection.Remove("/top/file.txt"));
  EXPECT_TRUE(connection.RemoveDirectory("made"));
  EXPECT_FALSE(ReadFile(RemoteFile("top/file.txt")).has_value());
}

TEST_F(ServerOperations, OversizedListingIsRefused) {
  UL_START_SERVER(ServerKind::kPyftpdlib,
                  {"--huge-listing", std::to_string(net::kMaxListingBytes + 1)});
  FtpConnection connection("127.0.0.1", server_.Port(), server_.User(), server_.Password());
  std::vector<net::ListingEntry> entries;
  EXPECT_FALSE(connection.List("", entries));
  EXPECT_EQ(connection.GetLastError().code, ErrorCode::kProtocolError);
  EXPECT_TRUE(entries.empty());
}

TEST_F(ServerOperations, ActiveModeOverIpv6UsesEprt) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--host", "::1"});
  url_ = "ftp://[::1]:" + std::to_string(server_.Port());
  const std::string bytes = PatternBytes(3000);
  WriteFile(local_ + "/six.bin", bytes);
  ASSERT_EQ(Upload(local_ + "/six.bin", "/"), UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("six.bin")), bytes);
  bool eprt = false;
  for (const std::string& line : trace_) eprt = eprt || line.rfind("> EPRT |2|::1|", 0) == 0;
  EXPECT_TRUE(eprt);
}

// Every system call of the layer fails once with EINTR before it goes through.
std::atomic<int> g_calls{0};
ssize_t InterruptedRecv(int fd, void* data, size_t size, int flags) {
  if (g_calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return net::RealSystemCalls().recv(fd, data, size, flags);
}
ssize_t InterruptedSend(int fd, const void* data, size_t size, int flags) {
  if (g_calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return net::RealSystemCalls().send(fd, data, size, flags);
}
int InterruptedPoll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (g_calls++ % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return net::RealSystemCalls().poll(fds, count, timeoutMs);
}

TEST_F(ServerOperations, InterruptedSystemCallsAreRetried) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  auto& calls = net::ActiveSystemCalls();
  calls.recv = &InterruptedRecv;
  calls.send = &InterruptedSend;
  calls.poll = &InterruptedPoll;
  const std::string bytes = PatternBytes(10000);
  WriteFile(local_ + "/e.bin", bytes);
  const int result = Upload(local_ + "/e.bin", "/");
  calls = net::RealSystemCalls();
  ASSERT_EQ(result, UL_OK) << errorText_;
  EXPECT_EQ(ReadFile(RemoteFile("e.bin")), bytes);
  EXPECT_GT(g_calls.load(), 20);
}

ssize_t BrokenSend(int, const void*, size_t, int) {
  errno = EPIPE;
  return -1;
}

TEST_F(ServerOperations, FailedDataSendIsTransferError) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/b.bin", PatternBytes(5000));
  // Break sending only once the data connection of the file is up (the folder's
  // listing comes first).
  net::SetFtpTraceSink([this, stor = false](std::string_view line) mutable {
    trace_.emplace_back(line);
    stor = stor || line.rfind("> STOR", 0) == 0;
    if (stor && line.find("-> TRANSFERRING") != std::string_view::npos)
      net::ActiveSystemCalls().send = &BrokenSend;
  });
  const int result = Upload(local_ + "/b.bin", "/");
  net::ActiveSystemCalls() = net::RealSystemCalls();
  EXPECT_EQ(result, UL_E_TRANSFER);
  EXPECT_NE(errorText_.find("Sending the file to the FTP server failed"), std::string::npos)
      << errorText_;
}

}  // namespace
}  // namespace ul::test
