// A disk that stalls and a callback that takes its time, during one recording on the
// paced device in real time: the capture never waits for either, so the WAV file holds
// every sample the device delivered. The disk is a FUSE file system of the tests' own
// (support/stall_fs.py) whose writes stall once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "recorder/audio_recorder.h"
#include "support/recording_fixture.h"

extern char** environ;

using namespace phonora;
using namespace phonora_test;

namespace {

bool Mounted(const std::string& mountpoint) {
  std::ifstream mounts("/proc/mounts");
  std::string device, where;
  std::string rest;
  while (mounts >> device >> where && std::getline(mounts, rest))
    if (where == mountpoint) return true;
  return false;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stalling file system over a backing folder, mounted for the length of a test.
class StallFs {
 public:
  StallFs(const AlsaTestEnv& env, std::uint64_t stallAtBytes, double stallSeconds)
      : backing_(env.Path("backing")), mountpoint_(env.Path("mnt")), log_(env.Path("stall.log")) {
    std::filesystem::create_directory(backing_);
    std::filesystem::create_directory(mountpoint_);
    std::string at = std::to_string(stallAtBytes), seconds = std::to_string(stallSeconds);
    std::vector<std::string> args = {
        "/usr/bin/python3", STALL_FS_SCRIPT, backing_, mountpoint_, at, seconds, log_};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~StallFs() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (Mounted(mountpoint_)) umount2(mountpoint_.c_str(), MNT_DETACH);
  }
  // Waits until the file system is mounted; false when its process ended before.
  bool WaitMounted() {
    return pid_ > 0 && WaitUntil([this] {
             return Mounted(mountpoint_) || waitpid(pid_, nullptr, WNOHANG) == pid_;
           }) &&
           Mounted(mountpoint_);
  }
  std::string Path(const std::string& name) const { return mountpoint_ + "/" + name; }
  std::string Log() const { return FileText(log_); }

 private:
  std::string backing_, mountpoint_, log_;
  pid_t pid_ = -1;
};

// Whether this machine lets the tests mount a FUSE file system at all.
std::string FuseUnavailable() {
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  close(fd);
  return "";
}

TEST(RecorderStallTest, StalledDiskAndSlowCallbackLoseNothing) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  AlsaTestEnv env;
  env.Install({{.name = "mic", .description = "Mic"}});  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  const std::uint64_t second = format.nAvgBytesPerSec;
  // The callback holds the writer up from about 0.5 s to 5.5 s; then the disk stalls
  // for 6 s as soon as the file passes 5 s of audio. Both are longer than the 4 s the
  // capture ring holds, and together they keep the writer away for 11 s.
  StallFs fs(env, 56 + 5 * second, 6.0);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  ProgressLog& log = ProgressLog::Instance();
  log.Reset();
  log.sleepAtMs = 500;
  log.sleepAtForMs = 5000;

  CAudioRecorder recorder;
  ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
  recorder.SetCaptureFormat(&format);
  const std::string wav = fs.Path("take.wav");
  ASSERT_EQ(recorder.StartRecording(wav.c_str(), ProgressLog::Callback), 1);
  // The device delivers in real time; the file catches up after the stalls and is
  // stopped once it holds 12 s.
  EXPECT_TRUE(
      WaitUntil([&] { return recorder.GetElapsedMs() >= 12000; }, std::chrono::seconds(40)));
  EXPECT_EQ(recorder.StopRecording(nullptr), S_OK);

  std::string stalls = fs.Log();
  EXPECT_NE(stalls.find("stall start"), std::string::npos) << stalls;
  EXPECT_NE(stalls.find("stall end 6."), std::string::npos) << stalls;
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env, wav, format.nBlockAlign, &bytes);
  EXPECT_GE(bytes, 12 * second);
  EXPECT_EQ(recorder.GetElapsedMs(), bytes * 1000ull / second);
  auto calls = log.Calls();
  ASSERT_FALSE(calls.empty());
  for (auto [ms, value] : calls) EXPECT_EQ(value, 1) << ms;
  // Some call came only after the writer was held up for longer than the capture ring
  // lasts (32 blocks of 1/8 s).
  unsigned biggestStep = 0;
  for (std::size_t i = 1; i < calls.size(); ++i)
    biggestStep = std::max(biggestStep, calls[i].first - calls[i - 1].first);
  EXPECT_GT(biggestStep, 4000u);
}

}  // namespace
