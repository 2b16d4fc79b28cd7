/*
 * Records what the upload library hands back to the host (window messages, progress calls, message
 * boxes) in one process-wide HostRecord, builds local files with reproducible bytes, and provides
 * the test fixture. SetUp clears the record, installs the message-box hook and trace sink and sets
 * short FTP timeouts before any test calls Upload. TearDown removes both hooks, checks that the
 * server password appears in no trace line, error text or box, then stops the server and deletes
 * the local folder.
 */
#include "upload_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ftp_settings.h"

namespace ul::test {

namespace {

// A set declineOnly takes precedence over fileExistsReply. Text is copied only for the two
// question messages with a non-null lParam.
LRESULT RecordingProcedure(HWND, UINT message, WPARAM, LPARAM lParam) {
  HostRecord& record = Record();
  const bool question = message == UM_UPLOAD_FILE_EXISTS || message == UM_UPLOAD_DIR_EXISTS;
  record.messages.push_back(
      {message, question && lParam != 0 ? reinterpret_cast<const char*>(lParam) : ""});
  if (message == UM_UPLOAD_FILE_EXISTS && record.declineOnly)
    return record.messages.back().text == *record.declineOnly ? 0 : 1;
  if (message == UM_UPLOAD_FILE_EXISTS) return record.fileExistsReply;
  if (message == UM_UPLOAD_DIR_EXISTS) return record.dirExistsReply;
  return 0;
}

UL_HostWindow g_window{&RecordingProcedure, nullptr};

}  // namespace

HostRecord& Record() {
  static HostRecord record;
  return record;
}

HWND RecordingWindow() { return &g_window; }

int RecordingProgress(float percent, const char* localFile) {
  HostRecord& record = Record();
  const int index = static_cast<int>(record.progress.size());
  record.progress.push_back(
      {percent, localFile != nullptr ? std::optional<std::string>(localFile) : std::nullopt});
  // The index is taken before the push, so cancelAtCall 2 makes the third call return 1; the
  // default -1 never matches.
  return index == record.cancelAtCall ? 1 : 0;
}

int RecordingMessageBox(const char* text, const char* caption, unsigned int style, void*) {
  // Every box is answered 1, and the stored entry ends with "|style".
  Record().boxes.push_back(std::string(caption) + "|" + text + "|" + std::to_string(style));
  return 1;
}

// The same seed gives the same bytes, and a shorter size gives a prefix of a longer one, so tests
// can compare partial uploads by substr.
std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761U + 1;
  for (char& byte : bytes) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<char>(state >> 23);
  }
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Parent folders are created so paths like local_/tree/f0 can be written directly.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // nullopt tells a missing file apart from an empty one.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void UploadTest::SetUp() {
  // The record is a function static shared by all tests, so each test starts from defaults.
  Record() = HostRecord{};
  UL_SetMessageBoxHook(&RecordingMessageBox, nullptr);
  auto& timeouts = net::ActiveFtpTimeouts();
  using std::chrono::milliseconds;
  timeouts.connect = milliseconds(3000);
  timeouts.reply = milliseconds(4000);
  timeouts.dataAccept = milliseconds(3000);
  timeouts.dataTransfer = milliseconds(4000);
  // Tests that count the calls of a transfer expect one per block: a server stalled
  // for a second on a loaded machine must not add a repeated call. The tests of those
  // calls use the library's own interval.
  timeouts.waitCall = milliseconds(30000);
  // The sink captures this; TearDown clears it before the fixture goes away.
  net::SetFtpTraceSink([this](std::string_view line) { trace_.emplace_back(line); });
  char pattern[] = "/tmp/ul-local-XXXXXX";
  // mkdtemp fills the Xs in place in pattern, and the result is copied into local_.
  local_ = mkdtemp(pattern);
}

void UploadTest::TearDown() {
  net::SetFtpTraceSink({});
  UL_SetMessageBoxHook(nullptr, nullptr);
  // The password must not have reached anything the library handed out.
  if (!server_.Password().empty()) {
    for (const std::string& line : trace_)
      EXPECT_EQ(line.find(server_.Password()), std::string::npos) << line;
    EXPECT_EQ(errorText_.find(server_.Password()), std::string::npos);
    for (const std::string& box : Record().boxes)
      EXPECT_EQ(box.find(server_.Password()), std::string::npos);
  }
  server_.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(local_, ignored);
}

void UploadTest::StartServer(ServerKind kind, const std::vector<std::string>& scriptOptions) {
  std::string why;
  if (server_.Start(kind, scriptOptions, why)) {
    url_ = server_.Url();
    return;
  }
  if (MissingServerIsFailure()) FAIL() << ServerName(kind) << ": " << why;
  GTEST_SKIP() << ServerName(kind) << ": " << why;
}

int UploadTest::Upload(const std::string& localPath, const std::string& remoteDir, bool window,
                       bool progress) {
  char buffer[1024];
  // Non-zero fill means a buffer the library never writes shows as 1023 fill bytes, not as empty
  // text.
  std::memset(buffer, 0x5A, sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  const int result =
      UL_UploadFiles(localPath.c_str(), url_.c_str(), server_.User().c_str(),
                     server_.Password().c_str(), remoteDir.c_str(), buffer,
                     window ? RecordingWindow() : nullptr, progress ? &RecordingProgress : nullptr);
  errorText_ = buffer;
  return result;
}

bool UploadTest::UploadAsNobody(const std::string& localPath, const std::string& remoteDir,
                                int& result) {
  // Only root can switch to another user.
  if (geteuid() != 0) return false;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    char buffer[1024] = "";
    int code = -1;
    // The group is dropped first, since setgid fails once the user id is no longer root.
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0)
      code =
          UL_UploadFiles(localPath.c_str(), url_.c_str(), server_.User().c_str(),
                         server_.Password().c_str(), remoteDir.c_str(), buffer, nullptr, nullptr);
    // The code stays -1 when the switch failed, which makes the parent return false.
    [[maybe_unused]] ssize_t ignored = write(pipeFds[1], &code, sizeof code);
    ignored = write(pipeFds[1], buffer, std::strlen(buffer));
    // _exit keeps the child from running the test framework's exit handlers.
    _exit(0);
  }
  // Closing the parent's write end lets the second read see end of file once the child exits.
  close(pipeFds[1]);
  result = -1;
  const bool got = read(pipeFds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  char text[1024] = "";
  const ssize_t length = read(pipeFds[0], text, sizeof text - 1);
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  errorText_ = std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  return got && result != -1;
}

}  // namespace ul::test
