// A disk that stalls, a disk slower than the audio and a callback that takes its time,
// during recordings on the paced device in real time: the capture never waits for
// them, the host keeps hearing from the recording, and the stop has its bound. The
// disk is a FUSE file system of the tests' own (support/stall_fs.py) whose writes stall
// once, or are held to a rate.
#include <dlfcn.h>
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

std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The disk never holds up the host's calls or the clock: a disk at 0.8 times the
// audio's rate (also for the smallest format, whose bytes trickle), and a write held
// for 6 s. Calls come at least once a second, the clock keeps counting the audio kept,
// the header follows what is on disk, and once the disk has caught up nothing is lost.
TEST(RecorderStallTest, CallsAndClockNeverWaitOnTheDisk) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  struct Case {
    const char* what;
    WAVEFORMATEX format;
    double diskRate;      // of the audio's; 0: as fast as it goes
    double stallSeconds;  // one write held this long, after 1 s of audio
  };
  const Case cases[] = {
      {"44.1 kHz 16-bit stereo, slow disk", PcmFormat(44100, 16, 2), 0.8, 0},
      {"8 kHz 8-bit mono, slow disk", PcmFormat(8000, 8, 1), 0.8, 0},
      {"44.1 kHz 16-bit stereo, held write", PcmFormat(44100, 16, 2), 0, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlsaTestEnv env;
    env.Install({{.name = "mic", .description = "Mic"}});  // real time
    const std::uint32_t second = c.format.nAvgBytesPerSec;
    StallFs fs(env, c.stallSeconds > 0 ? 56 + second : ~0ull >> 1, c.stallSeconds,
               c.diskRate * second);
    ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
    TimedCalls::Instance().calls.clear();

    CAudioRecorder recorder;
    ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
    recorder.SetCaptureFormat(&c.format);
    const std::string wav = fs.Path("take.wav");
    ASSERT_EQ(recorder.StartRecording(wav.c_str(), TimedCalls::Callback), 1);
    std::this_thread::sleep_for(std::chrono::seconds(6));
    // The clock counts what was recorded, on disk or not yet.
    EXPECT_GE(recorder.GetElapsedMs(), 5000u);
    if (c.stallSeconds == 0) {
      // The header follows the file: within about a second of what is on disk.
      auto [header, disk] = HeaderAndDiskBytes(fs.BackingPath("take.wav"));
      EXPECT_GT(header, 0u);
      EXPECT_LE(header, disk);
      EXPECT_LE(disk - header, 2ull * second);
    }
    // A held write has let go by now; the slow disk is still behind.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(recorder.StopRecording(nullptr), S_OK);

    auto calls = TimedCalls::Instance().Calls();
    ASSERT_GE(calls.size(), 7u);
    for (std::size_t i = 1; i < calls.size(); ++i) {
      EXPECT_LT(calls[i].first - calls[i - 1].first, std::chrono::seconds(1)) << i;
      EXPECT_GE(calls[i].second.first, calls[i - 1].second.first) << i;
    }
    for (auto& call : calls) EXPECT_EQ(call.second.second, 1);
    std::uint32_t bytes = 0;
    ExpectFinishedRecording(env, wav, c.format.nBlockAlign, &bytes);
    EXPECT_GE(bytes, 7 * second);
    EXPECT_EQ(recorder.GetElapsedMs(), std::uint64_t{bytes} * 1000 / second);
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerMemory = true;
#else
constexpr bool kSanitizerMemory = false;
#endif

// The memory a stall takes goes back to the system once the file has caught up.
TEST(RecorderStallTest, StallMemoryGoesBackToTheSystem) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  // Their quarantine and shadow memory grow with every allocation of the test itself.
  if (kSanitizerMemory) GTEST_SKIP() << "a sanitizer's own memory hides the process's";
  AlsaTestEnv env;
  // Eight times real time: a 5 s stall holds 40 s of 44.1 kHz stereo, some 7 MB.
  env.Install({{.name = "mic", .description = "Mic", .speed = 8}});
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  const std::uint64_t second = format.nAvgBytesPerSec;
  StallFs fs(env, 56 + 2 * second, 5.0);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  ProgressLog::Instance().Reset();

  CAudioRecorder recorder;
  ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
  recorder.SetCaptureFormat(&format);
  const std::string wav = fs.Path("take.wav");
  ASSERT_EQ(recorder.StartRecording(wav.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall start") != std::string::npos; }));
  const std::uint64_t before = ResidentBytes();
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall end") != std::string::npos; },
                        std::chrono::seconds(20)));
  const std::uint64_t high = ResidentBytes();
  // Caught up: the file holds about what was recorded.
  EXPECT_TRUE(WaitUntil([&] {
    return std::filesystem::file_size(fs.BackingPath("take.wav")) + second >=
           recorder.GetElapsedMs() * second / 1000;
  }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::uint64_t after = ResidentBytes();
  recorder.StopRecording(nullptr);
  EXPECT_GE(high, before + (5ull << 20)) << "the stall did not take the memory expected";
  EXPECT_LE(after, before + (2ull << 20));
  for (auto [ms, value] : ProgressLog::Instance().Calls()) EXPECT_EQ(value, 1) << ms;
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

std::atomic<CAudioRecorder*> g_stopFromCallback{nullptr};

// A stop from the callback on a hung disk gives up on the writer; the recorder's end
// (PN_UnInit's) then leaves that writer behind at once instead of waiting for it again.
TEST(RecorderStallTest, EndAfterAStopFromTheCallbackOnAHungDiskDoesNotWait) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  AlsaTestEnv env;
  env.Install({{.name = "mic", .description = "Mic"}});  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  StallFs fs(env, 56 + format.nAvgBytesPerSec, 20.0);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  ProgressLog& log = ProgressLog::Instance();
  log.Reset();
  log.hook = [](unsigned, long value) {
    CAudioRecorder* recorder = g_stopFromCallback.exchange(nullptr);
    if (value == 1 && recorder) recorder->StopRecording(nullptr);
  };

  auto recorder = std::make_unique<CAudioRecorder>();
  ASSERT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
  recorder->SetCaptureFormat(&format);
  ASSERT_EQ(recorder->StartRecording(fs.Path("take.wav").c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall start") != std::string::npos; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  g_stopFromCallback = recorder.get();
  // The stop waits for the file within its bound; the last call then reports the loss.
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto calls = log.Calls();
        return !calls.empty() && calls.back().second == E_AUDIO_DROPPED;
      },
      std::chrono::seconds(30)));
  const auto end = std::chrono::steady_clock::now();
  recorder.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - end, std::chrono::seconds(3));

  // The writer left behind finishes the file once the disk answers.
  ASSERT_TRUE(WaitUntil([&] { return fs.Log().find("stall end") != std::string::npos; },
                        std::chrono::seconds(30)));
  const std::string backing = fs.BackingPath("take.wav");
  EXPECT_TRUE(WaitUntil([&] { return ParseWav(backing).wellFormed; }));
  ExpectFinishedRecording(env, backing, format.nBlockAlign);
}

// The library as a host loads it, in a child process: the exports by their names.
struct LoadedLibrary {
  void* handle = nullptr;
  int (*init)() = nullptr;
  void (*unInit)() = nullptr;
  int (*deviceNum)() = nullptr;
  long (*selectDevice)(int) = nullptr;
  long (*selectSetting)(WAVEFORMATEX*) = nullptr;
  int (*record)(const char*, AudioProgressProc) = nullptr;
  void (*stopRecord)(const char*) = nullptr;
  long (*audioTime)(const char*) = nullptr;

  bool Load() {
    handle = dlopen(PHONORA_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    auto find = [this](auto* function, const char* name) {
      *function =
          reinterpret_cast<std::remove_reference_t<decltype(*function)>>(dlsym(handle, name));
      return *function != nullptr;
    };
    return find(&init, "_Z7PN_Initv") && find(&unInit, "_Z9PN_UnInitv") &&
           find(&deviceNum, "_Z15PN_GetDeviceNumv") &&
           find(&selectDevice, "_Z15PN_SelectDevicei") &&
           find(&selectSetting, "_Z21PN_SelectAudioSettingP12WAVEFORMATEX") &&
           find(&record, "_Z9PN_RecordPKcPFijlE") && find(&stopRecord, "_Z13PN_StopRecordPKc") &&
           find(&audioTime, "_Z15PN_GetAudioTimePKc");
  }
};

LoadedLibrary g_library;
std::atomic<long> g_lastValue{0};
std::atomic<int> g_initFromLastCall{-1};

// The last call of a stop that gave up tries what a callback must not do: each is
// refused, and the stop goes on unharmed.
int TryEverythingFromTheLastCall(unsigned, long value) {
  if (value >= 0) return 0;
  g_lastValue = value;
  g_library.unInit();
  g_initFromLastCall = g_library.init();
  g_library.stopRecord(nullptr);
  return 0;
}

// What the child found, as its exit code.
enum ChildResult : int {
  kAllWell = 0,
  kNotLoaded = 10,
  kNotStarted,
  kStopTooLong,
  kNoLossReported,
  kInitNotRefused,
  kFileNotFinished,
  kTimeDiffers,
};

// Stop on a hung disk (the writer is left behind), PN_UnInit and dlclose; the child then
// waits for the disk to answer: the writer finishes the file after the library was closed.
int RecordStopAndUnloadOnAHungDisk(const StallFs& fs, const WAVEFORMATEX& format) {
  if (!g_library.Load()) return kNotLoaded;
  WAVEFORMATEX f = format;
  const std::string wav = fs.Path("take.wav");
  if (g_library.init() != 1 || g_library.deviceNum() < 1 || g_library.selectDevice(0) != 0 ||
      g_library.selectSetting(&f) != 0 ||
      g_library.record(wav.c_str(), TryEverythingFromTheLastCall) != 1)
    return kNotStarted;
  if (!WaitUntil([&] { return fs.Log().find("stall start") != std::string::npos; }))
    return kNotStarted;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  g_library.stopRecord(nullptr);
  if (std::chrono::steady_clock::now() - start >
      CAudioRecorder::kStopBound + std::chrono::seconds(1))
    return kStopTooLong;
  const long ms = g_library.audioTime(nullptr);
  if (g_lastValue != E_AUDIO_DROPPED) return kNoLossReported;
  if (g_initFromLastCall != 0) return kInitNotRefused;
  g_library.unInit();
  dlclose(g_library.handle);
  const std::string backing = fs.BackingPath("take.wav");
  if (!WaitUntil([&] { return ParseWav(backing).wellFormed; }, std::chrono::seconds(30)))
    return kFileNotFinished;
  // The time the stop left is what the finished file holds.
  if (ms !=
      static_cast<long>(std::uint64_t{ParseWav(backing).dataSize} * 1000 / format.nAvgBytesPerSec))
    return kTimeDiffers;
  return kAllWell;
}

TEST(RecorderStallTest, WriterLeftBehindFinishesTheFileAfterUnloading) {
  if (std::string why = FuseUnavailable(); !why.empty())
    GTEST_SKIP() << "FUSE is not available on this machine (" << why << ")";
  AlsaTestEnv env;
  env.Install({{.name = "mic", .description = "Mic"}});  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  StallFs fs(env, 56 + format.nAvgBytesPerSec, 16.0);
  ASSERT_TRUE(fs.WaitMounted()) << "the FUSE file system did not mount";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RecordStopAndUnloadOnAHungDisk(fs, format));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kAllWell);
  ExpectFinishedRecording(env, fs.BackingPath("take.wav"), format.nBlockAlign);
}

}  // namespace
