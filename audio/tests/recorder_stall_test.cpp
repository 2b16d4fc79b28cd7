// A disk that stalls, a disk slower than the audio and a callback that takes its time,
// during recordings on the paced device in real time: the capture never waits for
// them, the host keeps hearing from the recording, and the stop has its bound. The
// disk is a FUSE file system of the tests' own (support/stall_fs.py) whose writes stall
// once, or are held to a rate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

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
  StallFs(const AlsaTestEnv& env, std::uint64_t stallAtBytes, double stallSeconds,
          double bytesPerSecond = 0)
      : backing_(env.Path("backing")), mountpoint_(env.Path("mnt")), log_(env.Path("stall.log")) {
    std::filesystem::create_directory(backing_);
    std::filesystem::create_directory(mountpoint_);
    std::string at = std::to_string(stallAtBytes), seconds = std::to_string(stallSeconds);
    std::vector<std::string> args = {"/usr/bin/python3",
                                     STALL_FS_SCRIPT,
                                     backing_,
                                     mountpoint_,
                                     at,
                                     seconds,
                                     log_,
                                     std::to_string(bytesPerSecond)};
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
  // The same file seen beside the file system, without waiting on it.
  std::string BackingPath(const std::string& name) const { return backing_ + "/" + name; }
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

// Progress calls with the moment each came.
struct TimedCalls {
  std::mutex mutex;
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::pair<unsigned, long>>> calls;
  static TimedCalls& Instance() {
    static TimedCalls log;
    return log;
  }
  static int Callback(unsigned ms, long value) {
    std::lock_guard<std::mutex> lock(Instance().mutex);
    Instance().calls.push_back({std::chrono::steady_clock::now(), {ms, value}});
    return 0;
  }
  auto Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// The header's "data" size against the sample bytes on disk, read beside the disk.
std::pair<std::uint32_t, std::uint64_t> HeaderAndDiskBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[56] = {};
  in.read(header, sizeof header);
  std::uint32_t dataSize = 0;
  std::memcpy(&dataSize, header + 52, 4);
  return {dataSize, std::filesystem::file_size(path) - 56};
}

// A disk at 0.8 times the audio's rate: the calls (at least one a second), the clock
// and the header keep going while the file falls behind, and nothing is lost.
TEST(RecorderStallTest, DiskSlowerThanTheAudioKeepsCallsClockAndHeaderGoing) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  AlsaTestEnv env;
  env.Install({{.name = "mic", .description = "Mic"}});  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  StallFs fs(env, ~0ull >> 1, 0, 0.8 * format.nAvgBytesPerSec);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  TimedCalls::Instance().calls.clear();

  CAudioRecorder recorder;
  ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
  recorder.SetCaptureFormat(&format);
  const std::string wav = fs.Path("take.wav");
  ASSERT_EQ(recorder.StartRecording(wav.c_str(), TimedCalls::Callback), 1);
  std::this_thread::sleep_for(std::chrono::seconds(7));
  // The header follows the file: within about a second of what is on disk.
  auto [header, disk] = HeaderAndDiskBytes(fs.BackingPath("take.wav"));
  EXPECT_GT(header, 0u);
  EXPECT_LE(header, disk);
  EXPECT_LE(disk - header, 2ull * format.nAvgBytesPerSec);
  const std::uint32_t clock = recorder.GetElapsedMs();
  EXPECT_GE(clock, 4000u);
  EXPECT_EQ(recorder.StopRecording(nullptr), S_OK);

  auto calls = TimedCalls::Instance().Calls();
  ASSERT_GE(calls.size(), 7u);
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_LT(calls[i].first - calls[i - 1].first, std::chrono::seconds(1)) << i;
    EXPECT_GE(calls[i].second.first, calls[i - 1].second.first) << i;
  }
  for (auto& call : calls) EXPECT_EQ(call.second.second, 1);
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env, wav, format.nBlockAlign, &bytes);
  EXPECT_GE(bytes, 6 * format.nAvgBytesPerSec);
}

// A disk that hangs: the stop returns within its bound, the host hears of the loss
// before it returns, the file opens with what reached it, and the writer left behind
// finishes the file on its own once the disk answers, after the recorder is gone.
TEST(RecorderStallTest, HungDiskStopReturnsWithinItsBoundAndReportsTheLoss) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  AlsaTestEnv env;
  env.Install({{.name = "mic", .description = "Mic"}});  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  StallFs fs(env, 56 + format.nAvgBytesPerSec, 14.0);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  ProgressLog& log = ProgressLog::Instance();
  log.Reset();

  auto recorder = std::make_unique<CAudioRecorder>();
  ASSERT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
  recorder->SetCaptureFormat(&format);
  const std::string wav = fs.Path("take.wav");
  ASSERT_EQ(recorder->StartRecording(wav.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall start") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto stop = std::chrono::steady_clock::now();
  recorder->StopRecording(nullptr);
  const auto took = std::chrono::steady_clock::now() - stop;
  EXPECT_LE(took, CAudioRecorder::kStopBound + std::chrono::milliseconds(500));
  auto calls = log.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().second, E_AUDIO_DROPPED);
  const int callsAtStop = log.count;
  // What the header says reached the disk opens now.
  const std::string backing = fs.BackingPath("take.wav");
  EXPECT_TRUE(ReadWithSndfile(backing).opened);
  recorder.reset();

  // Once the disk answers, the file is finished with the start of the stream, and no
  // call comes any more.
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall end") != std::string::npos; },
                        std::chrono::seconds(20)));
  EXPECT_TRUE(WaitUntil([&] { return ParseWav(backing).wellFormed; }));
  ExpectFinishedRecording(env, backing, format.nBlockAlign);
  EXPECT_EQ(log.count, callsAtStop);
}

}  // namespace
