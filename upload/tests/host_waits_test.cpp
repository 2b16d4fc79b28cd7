// Once logged in, no wait on the server keeps the host without a call for long: a
// trickled listing, a slow probe of a name, slow folder creation. The host hears from
// the library about once a second and can end the call from any of these waits.
#include <gtest/gtest.h>

#include <chrono>

#include "ftp_settings.h"
#include "upload_fixture.h"

namespace ul::test {
namespace {

using Clock = std::chrono::steady_clock;

struct WaitCase {
  const char* name;
  std::vector<std::string> options;
  const char* local;          // below the local folder: the file or tree sent
  bool callsNameTheFile;      // the calls carry the path of the file about to be sent
  bool folderExists = false;  // site/sub is on the server: the host is asked to replace it
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

// The times of the progress calls; the third call cancels.
std::vector<Clock::time_point> g_calls;
std::vector<std::string> g_paths;
constexpr std::size_t kCancellingCall = 3;

int TimedProgress(float /*percent*/, const char* path) {
  g_calls.push_back(Clock::now());
  g_paths.emplace_back(path != nullptr ? path : "(null)");
  return g_calls.size() == kCancellingCall ? 1 : 0;
}

class HostWaits : public UploadTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(HostWaits, CallsAboutOnceASecondAndCancelsAtOnce) {
  const WaitCase& c = GetParam();
  // The library's own interval, and transfer bounds far beyond the test's length.
  auto& timeouts = net::ActiveFtpTimeouts();
  timeouts.waitCall = std::chrono::milliseconds(1000);
  timeouts.reply = std::chrono::milliseconds(60000);
  timeouts.dataTransfer = std::chrono::milliseconds(60000);
  timeouts.dataAccept = std::chrono::milliseconds(60000);
  UL_START_SERVER(ServerKind::kPyftpdlib, c.options);
  server_.MakeDirectory("site");
  if (c.folderExists) server_.MakeDirectory("site/sub");
  WriteFile(local_ + "/pics/sub/a.txt", "a");
  g_calls.clear();
  g_paths.clear();
  const std::string local = local_ + "/" + c.local;
  char buffer[1024] = "";
  const Clock::time_point start = Clock::now();
  const int result = UL_UploadFiles(local.c_str(), url_.c_str(), server_.User().c_str(),
                                    server_.Password().c_str(), "/site", buffer, RecordingWindow(),
                                    &TimedProgress);
  const Clock::time_point end = Clock::now();
  errorText_ = buffer;
  EXPECT_EQ(result, UL_E_CANCELLED) << errorText_;
  EXPECT_EQ(errorText_, "The upload was cancelled while it waited for the FTP server");
  ASSERT_GE(g_calls.size(), kCancellingCall);
  Clock::time_point previous = start;
  for (std::size_t i = 0; i < kCancellingCall; ++i) {
    EXPECT_LE(g_calls[i] - previous, std::chrono::seconds(2)) << i;
    previous = g_calls[i];
    const std::string expected = c.callsNameTheFile ? local_ + "/pics/sub/a.txt" : "(null)";
    EXPECT_EQ(g_paths[i], expected) << i;
  }
  EXPECT_LE(end - g_calls[kCancellingCall - 1], std::chrono::seconds(3));
  // Only the closing call (100, null) may follow the cancelling one.
  EXPECT_LE(g_calls.size(), kCancellingCall + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, HostWaits,
    ::testing::Values(
        WaitCase{"trickled_listing", {"--drip-listing"}, "pics/sub/a.txt", false},
        WaitCase{"slow_probe", {"--slow", "SIZE=30"}, "pics/sub/a.txt", false},
        WaitCase{"slow_folder_creation", {"--slow", "MKD=30"}, "pics", false},
        WaitCase{"slow_directory_change", {"--slow", "CWD=30"}, "pics", false},
        WaitCase{"slow_probe_in_a_tree", {"--slow", "SIZE=30", "--hide", "sub"}, "pics/sub", true},
        // The reply to TYPE, the first wait after the login.
        WaitCase{"slow_binary_type", {"--slow", "TYPE=30"}, "pics/sub/a.txt", false},
        WaitCase{"slow_data_port", {"--slow", "PORT=30"}, "pics/sub/a.txt", false},
        // The server's connection back comes from another address only, and is refused.
        WaitCase{"no_connection_back", {"--data-from", "127.0.0.2"}, "pics/sub/a.txt", false},
        WaitCase{"slow_delete", {"--slow", "DELE=30"}, "pics", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ul::test
