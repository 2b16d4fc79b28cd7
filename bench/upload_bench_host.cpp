// A minimal host for the upload benchmark: calls UL_UploadFiles once with a progress
// callback that counts its calls (as a host's would run once per block), and prints the
// result, the calls and the wall time. The password comes from UL_BENCH_PASSWORD so
// that it never shows in a process listing. With UL_BENCH_WINDOW=1 it also gives a
// window that answers yes to every question, so the library asks about every name.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "upload.h"

namespace {

long g_progressCalls = 0;

int CountProgress(float, const char*) {
  ++g_progressCalls;
  return 0;
}

LRESULT AnswerYes(HWND, UINT, WPARAM, LPARAM) { return 1; }

UL_HostWindow g_window{&AnswerYes, nullptr};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s LOCAL URL USER REMOTE_DIR\n", argv[0]);
    return 2;
  }
  const char* password = std::getenv("UL_BENCH_PASSWORD");
  const char* window = std::getenv("UL_BENCH_WINDOW");
  const HWND notify = window != nullptr && window[0] == '1' ? &g_window : nullptr;
  char error[1024] = "";
  const auto start = std::chrono::steady_clock::now();
  const int result = UL_UploadFiles(argv[1], argv[2], argv[3], password ? password : "", argv[4],
                                    error, notify, &CountProgress);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("result %d progress_calls %ld seconds %.6f\n", result, g_progressCalls,
              elapsed.count());
  if (result != UL_OK) std::fprintf(stderr, "upload failed: %s\n", error);
  return result == UL_OK ? 0 : 1;
}
