// Shared pieces of the upload tests: a recording host window, a recording progress
// callback, local files with known bytes, a trace of the FTP layer, and a fixture that
// starts a real server with short timeouts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ftp_servers.h"
#include "upload.h"

namespace ul::test {

struct WindowMessage {
  UINT message;
  std::string text;  // lParam's text for the two questions
};

// What the recording window and callback saw, and how they answer. One test at a time.
struct HostRecord {
  std::vector<WindowMessage> messages;
  LRESULT fileExistsReply = 1;
  LRESULT dirExistsReply = 1;
  // When set, the file question is answered 0 for this name alone and 1 for others.
  std::optional<std::string> declineOnly;
  struct ProgressCall {
    float percent;
    std::optional<std::string> path;
  };
  std::vector<ProgressCall> progress;
  int cancelAtCall = -1;           // the 0-based progress call that returns nonzero
  std::vector<std::string> boxes;  // "caption|text" of message boxes
};

HostRecord& Record();
HWND RecordingWindow();
int RecordingProgress(float percent, const char* localFile);
int RecordingMessageBox(const char* text, const char* caption, unsigned int style, void* user);

std::string PatternBytes(std::size_t size, unsigned seed = 1);
void WriteFile(const std::string& path, const std::string& bytes);
std::optional<std::string> ReadFile(const std::string& path);

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts a server; the test is skipped (or fails under CI=true) when it cannot.
  void StartServer(ServerKind kind, const std::vector<std::string>& scriptOptions = {});
  // Calls the export with the server's URL and credentials.
  int Upload(const std::string& localPath, const std::string& remoteDir, bool window = true,
             bool progress = true);
  // The same without the window and callback, in a child process that runs as the user
  // "nobody" (root reads and searches any folder); false when the test cannot switch.
  bool UploadAsNobody(const std::string& localPath, const std::string& remoteDir, int& result);
  std::string RemoteFile(const std::string& relative) const {
    return server_.Root() + "/" + relative;
  }

  FtpServer server_;
  std::string local_;  // a temporary local folder
  std::string url_;
  std::string errorText_;
  std::vector<std::string> trace_;
};

}  // namespace ul::test

// Starts a server in a test body and leaves the test when it is skipped or failed.
#define UL_START_SERVER(...)                      \
  do {                                            \
    StartServer(__VA_ARGS__);                     \
    if (IsSkipped() || HasFatalFailure()) return; \
  } while (false)
