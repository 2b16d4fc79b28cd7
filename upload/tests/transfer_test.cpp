// Transfers as the host lives them against slow and silent servers: while a transfer
// waits on the server the host still hears from it about once a second, a cancel
// answers within moments whatever the server does, and what the server receives is the
// blocks let through before the cancel. And one active-mode listener serves a whole
// session, taking the data connection only from the server's host.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "ftp_settings.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// When the timed host asks to cancel.
struct CancelPlan {
  enum Kind {
    kAtRepeat,          // at the n-th call that repeats the last percent (a wait)
    kAtNewAfterRepeat,  // at the first new percent after n repeated calls
    kAtCall,            // at the n-th call (0-based)
  } kind;
  int n;
};

// A progress callback that records when each call came and cancels as planned. Calls
// after the cancel (the file way's closing call) are recorded but answer nothing.
struct TimedHost {
  CancelPlan plan{CancelPlan::kAtCall, -1};
  std::vector<Clock::time_point> at;
  std::vector<float> percent;
  int repeats = 0;
  std::optional<std::size_t> wishCall;  // the call that asked to cancel
  Clock::time_point wish;

  // Blocks let through up to the cancel: the calls with a new percent.
  std::size_t BlocksLetThrough() const {
    std::size_t blocks = 0;
    for (std::size_t i = 0; i <= wishCall.value_or(at.size() - 1) && i < at.size(); ++i)
      blocks += i == 0 || percent[i] != percent[i - 1];
    return blocks;
  }
  // The longest time without a call up to the cancel.
  Clock::duration LongestSilence() const {
    Clock::duration longest{};
    const std::size_t last = wishCall.value_or(at.size() - 1);
    for (std::size_t i = 1; i <= last && i < at.size(); ++i)
      longest = std::max(longest, at[i] - at[i - 1]);
    return longest;
  }
};

TimedHost g_host;

int TimedProgress(float percent, const char*) {
  TimedHost& host = g_host;
  const bool repeated = !host.percent.empty() && percent == host.percent.back();
  host.at.push_back(Clock::now());
  host.percent.push_back(percent);
  if (host.wishCall) return 0;
  const std::size_t call = host.at.size() - 1;
  if (repeated) ++host.repeats;
  bool cancel = false;
  switch (host.plan.kind) {
    case CancelPlan::kAtRepeat: cancel = repeated && host.repeats == host.plan.n; break;
    case CancelPlan::kAtNewAfterRepeat: cancel = !repeated && host.repeats >= host.plan.n; break;
    case CancelPlan::kAtCall: cancel = static_cast<int>(call) == host.plan.n; break;
  }
  if (cancel) {
    host.wishCall = call;
    host.wish = host.at.back();
  }
  return cancel ? 1 : 0;
}

// Waits until `done` holds or `bound` has passed; whether it holds.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::seconds bound) {
  const auto end = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// "Within 2 s of the wish" is a bound on behaviour, not a speed target: the checks allow
// 5 s for a loaded machine, where waiting for the server took the reply timeout (60 s)
// and more before.
constexpr auto kCancelBound = std::chrono::seconds(5);
// "About once a second": the calls come every second of waiting; a loaded machine may
// stretch a gap, where before a slow server left the host without a call for 30 s.
constexpr auto kSilenceBound = std::chrono::milliseconds(2500);

class SlowServer : public UploadTest {
 protected:
  void SetUp() override {
    UploadTest::SetUp();
    // The library's own bounds, so that no test timeout stands in for the cancel.
    net::ActiveFtpTimeouts() = net::FtpTimeouts{};
    g_host = TimedHost{};
  }

  // Uploads `path` into the server's root with the timed host; the time from the
  // cancel to the return (zero without a cancel).
  Clock::duration UploadTimed(const std::string& path, CancelPlan plan, int& result) {
    g_host = TimedHost{};
    g_host.plan = plan;
    char buffer[1024] = "";
    result = UL_UploadFiles(path.c_str(), url_.c_str(), server_.User().c_str(),
                            server_.Password().c_str(), "/", buffer, nullptr, &TimedProgress);
    const auto returned = Clock::now();
    errorText_ = buffer;
    return g_host.wishCall ? returned - g_host.wish : Clock::duration{};
  }

  // The size of each file that the slow server went on reading after the client left.
  std::vector<std::string> StoredSizes() const {
    const auto text = ReadFile((fs::path(server_.Root()).parent_path() / "stored-sizes").string());
    std::vector<std::string> sizes;
    std::size_t start = 0;
    for (std::size_t end; text && (end = text->find('\n', start)) != std::string::npos;
         start = end + 1)
      sizes.push_back(text->substr(start, end - start));
    return sizes;
  }
};

struct SlowCase {
  const char* name;
  const char* rate;  // bytes a second
  CancelPlan plan;
};

class SlowReader : public SlowServer, public ::testing::WithParamInterface<SlowCase> {};

// A server that reads slowly: the transfer waits for room in the kernel's buffers for
// many seconds at a time. The host is called during those waits with the last percent
// again; a cancel there or at the next new block returns at once, and the server still
// receives exactly the blocks let through before it (it reads on after the client has
// left, as a server that stores what it receives does).
TEST_P(SlowReader, CancelAnswersAtOnceAndKeepsTheBlocksLetThrough) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--read-rate", GetParam().rate});
  WriteFile(local_ + "/slow.bin", PatternBytes(4 << 20, 21));
  int result = 0;
  const auto answer = UploadTimed(local_ + "/slow.bin", GetParam().plan, result);
  EXPECT_EQ(result, UL_E_CANCELLED) << errorText_;
  ASSERT_TRUE(g_host.wishCall.has_value());
  EXPECT_LT(answer, kCancelBound);
  EXPECT_LT(g_host.LongestSilence(), kSilenceBound);

  const std::size_t blocks = g_host.BlocksLetThrough();
  ASSERT_TRUE(WaitFor([&] { return !StoredSizes().empty(); }, std::chrono::seconds(30)));
  EXPECT_EQ(StoredSizes(), std::vector<std::string>{std::to_string(blocks * 1024)});
  const auto stored = ReadFile(RemoteFile("slow.bin"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(*stored == PatternBytes(4 << 20, 21).substr(0, blocks * 1024));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SlowReader,
    ::testing::Values(SlowCase{"CancelDuringAWaitAt2KiB", "2048", {CancelPlan::kAtRepeat, 2}},
                      SlowCase{"CancelDuringAWaitAt20KiB", "20480", {CancelPlan::kAtRepeat, 2}},
                      SlowCase{"CancelAtANewBlockAfterAWaitAt20KiB",
                               "20480",
                               {CancelPlan::kAtNewAfterRepeat, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that never answers the end of a file: the host is called while the final
// reply is awaited, and a cancel there, or at the last block, returns at once instead
// of after the reply timeout; the whole file was handed over in both cases.
TEST_F(SlowServer, CancelWhileTheFinalReplyNeverComes) {
  const std::string bytes = PatternBytes(3000, 22);
  WriteFile(local_ + "/quiet.bin", bytes);
  for (const CancelPlan plan :
       {CancelPlan{CancelPlan::kAtCall, 2}, CancelPlan{CancelPlan::kAtRepeat, 2}}) {
    SCOPED_TRACE(plan.kind);
    UL_START_SERVER(ServerKind::kPyftpdlib, {"--silent-stor-end"});
    int result = 0;
    const auto answer = UploadTimed(local_ + "/quiet.bin", plan, result);
    EXPECT_EQ(result, UL_E_CANCELLED) << errorText_;
    ASSERT_TRUE(g_host.wishCall.has_value());
    EXPECT_LT(answer, kCancelBound);
    EXPECT_LT(g_host.LongestSilence(), kSilenceBound);
    EXPECT_EQ(g_host.BlocksLetThrough(), 3U);
    EXPECT_TRUE(WaitFor([&] { return ReadFile(RemoteFile("quiet.bin")) == bytes; },
                        std::chrono::seconds(10)));
    server_.Stop();
  }
}

std::vector<std::string> Announcements(const std::vector<std::string>& trace) {
  std::vector<std::string> found;
  for (const std::string& line : trace)
    if (line.rfind("> PORT ", 0) == 0 || line.rfind("> EPRT ", 0) == 0) found.push_back(line);
  return found;
}

std::size_t CountLines(const std::vector<std::string>& trace, const std::string& prefix) {
  std::size_t count = 0;
  for (const std::string& line : trace) count += line.rfind(prefix, 0) == 0;
  return count;
}

class ActiveMode : public UploadTest {};

// Every transfer of a session is announced on the same port, over
// IPv4 (PORT) and IPv6 (EPRT): no port per file is left waiting in TIME_WAIT.
TEST_F(ActiveMode, OneListenerServesTheSession) {
  for (const std::string host : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(host);
    trace_.clear();
    UL_START_SERVER(ServerKind::kPyftpdlib, {"--host", host});
    url_ = host == "::1" ? "ftp://[::1]:" + std::to_string(server_.Port()) : server_.Url();
    for (int i = 0; i < 5; ++i)
      WriteFile(local_ + "/tree/f" + std::to_string(i), PatternBytes(3000, i));
    ASSERT_EQ(Upload(local_ + "/tree", "/", false, false), UL_OK) << errorText_;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(ReadFile(RemoteFile("f" + std::to_string(i))), PatternBytes(3000, i));
    const auto announced = Announcements(trace_);
    EXPECT_EQ(CountLines(trace_, "> STOR"), 5U);
    ASSERT_GE(announced.size(), 5U);  // the files (no window: no listing is needed)
    for (const std::string& line : announced) EXPECT_EQ(line, announced.front());
    EXPECT_EQ(announced.front().rfind(host == "::1" ? "> EPRT |2|::1|" : "> PORT 127,0,0,1,", 0),
              0U);
    server_.Stop();
  }
}

// Connects to 127.0.0.1:port from `from`; the socket, left open. The connection waits
// in the listener's queue; the wait for room there is bounded.
int ConnectFrom(const char* from, std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval bound{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, from, &address.sin_addr);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  address.sin_port = htons(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// The kept listener takes the data connection only from the server's host, and a
// connection that waits from before a transfer was announced (here from the server's
// own host, between two files) never carries the next file.
TEST_F(ActiveMode, OnlyTheServersConnectionCarriesData) {
  UL_START_SERVER(ServerKind::kPyftpdlib);
  WriteFile(local_ + "/tree/a.bin", PatternBytes(5000, 1));
  WriteFile(local_ + "/tree/b.bin", PatternBytes(5000, 2));
  std::vector<int> strays;
  net::SetFtpTraceSink([&, port = 0](std::string_view line) mutable {
    trace_.emplace_back(line);
    unsigned p[6];
    if (std::sscanf(trace_.back().c_str(), "> PORT %u,%u,%u,%u,%u,%u", &p[0], &p[1], &p[2], &p[3],
                    &p[4], &p[5]) == 6)
      port = static_cast<int>(p[4] * 256 + p[5]);
    // The stray comes as the first transfer is announced, before the server connects;
    // the stale one once that transfer has ended, before the next is announced.
    if (port != 0 && strays.empty())
      strays.push_back(ConnectFrom("127.0.0.2", static_cast<std::uint16_t>(port)));
    else if (line.find("TRANSFER_END -> READY") != std::string_view::npos && strays.size() == 1)
      strays.push_back(ConnectFrom("127.0.0.1", static_cast<std::uint16_t>(port)));
  });
  const int result = Upload(local_ + "/tree", "/", false, false);
  for (const int fd : strays) close(fd);
  ASSERT_EQ(result, UL_OK) << errorText_;
  EXPECT_EQ(strays.size(), 2U);
  EXPECT_EQ(ReadFile(RemoteFile("a.bin")), PatternBytes(5000, 1));
  EXPECT_EQ(ReadFile(RemoteFile("b.bin")), PatternBytes(5000, 2));
  EXPECT_EQ(CountLines(trace_, "data connection from 127.0.0.2 refused"), 1U);

  EXPECT_EQ(CountLines(trace_, "stale data connection from 127.0.0.1 closed"), 1U);
}

// A server whose data connections come from another address than its control
// connection is told apart from one that never connects, also when the connection
// refused is a listing's (with a window, to ask about the name) and no other step may
// put its own reason in place of that one.
TEST_F(ActiveMode, DataConnectionFromAnotherAddressSaysSo) {
  UL_START_SERVER(ServerKind::kPyftpdlib, {"--data-from", "127.0.0.2"});
  WriteFile(local_ + "/a.bin", "a");
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "no window");
    EXPECT_EQ(Upload(local_ + "/a.bin", "/", window, false), UL_E_CREATE_REMOTE);
    EXPECT_EQ(errorText_,
              "The data connection came from 127.0.0.2, not from the FTP server's address "
              "127.0.0.1, and was refused");
  }
}

}  // namespace
}  // namespace ul::test
