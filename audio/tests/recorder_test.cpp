// The recorder against pacer devices: sizes, the capture thread's drains, the stop,
// and the failures a recording can meet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/worker_thread.h"
#include "recorder/audio_recorder.h"
#include "support/recording_fixture.h"
#include "wave/riff_wave_file.h"

using namespace phonora;
using namespace phonora_test;

namespace {

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgressLog::Instance().Reset();
    Install(0);
  }
  void TearDown() override { FailThreadStartAfterForTesting(-1); }

  void Install(unsigned long failAfterFrames, unsigned speed = 16) {
    env_.Install({{.name = "mic",
                   .description = "Mic",
                   .failAfterFrames = failAfterFrames,
                   .speed = speed}});
  }
  // A recorder on "mic" with `format` selected.
  std::unique_ptr<CAudioRecorder> Recorder(const WAVEFORMATEX& format) {
    auto recorder = std::make_unique<CAudioRecorder>();
    EXPECT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
    recorder->SetCaptureFormat(&format);
    return recorder;
  }

  // Records into wav_ in a child process that is killed `after` the start; false when
  // the recording did not start.
  bool RecordInAChildAndKill(const WAVEFORMATEX& format, std::chrono::milliseconds after) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      close(ready[0]);
      // Never destroyed: the process is killed while it records.
      auto* recorder = new CAudioRecorder();
      recorder->SetCaptureFormat(&format);
      char started = recorder->OpenCaptureDevice("mic") == S_OK &&
                     recorder->StartRecording(wav_.c_str(), nullptr) == 1;
      if (write(ready[1], &started, 1) != 1) _exit(1);
      while (true) pause();
    }
    close(ready[1]);
    char started = 0;
    bool heard = read(ready[0], &started, 1) == 1;
    close(ready[0]);
    if (heard && started) std::this_thread::sleep_for(after);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return heard && started && WIFSIGNALED(status);
  }

  AlsaTestEnv env_;
  std::string wav_ = env_.Path("take.wav");
  const WAVEFORMATEX mono8k_ = PcmFormat(8000, 8, 1);  // 1024-byte blocks of 128 ms
};

TEST_F(RecorderTest, NotifySizesFollowTheFormat) {
  struct Case {
    WAVEFORMATEX format;
    std::uint32_t notify, ring;
  };
  for (const Case& c :
       {Case{PcmFormat(44100, 16, 2), 22048, 705536}, Case{PcmFormat(8000, 8, 1), 1024, 32768},
        Case{PcmFormat(11025, 16, 2), 5512, 176384}, Case{PcmFormat(22050, 8, 2), 5512, 176384}}) {
    auto recorder = Recorder(c.format);
    ASSERT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
    EXPECT_EQ(recorder->NotifySize(), c.notify);
    EXPECT_EQ(recorder->CaptureBufferSize(), c.ring);
    recorder->StopRecording(nullptr);
  }
}

TEST_F(RecorderTest, ThreadDrainsWholeBlocksAndReportsTheirTime) {
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(6));
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env_, wav_, 1, &bytes);
  auto calls = ProgressLog::Instance().Calls();
  unsigned last = 0;
  for (auto [ms, value] : calls) {
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ms % 128, 0u);  // whole blocks of 128 ms
    EXPECT_GE(ms, last);
    last = ms;
  }
  // The stop's final drain is counted too: the time is what the file holds.
  EXPECT_EQ(recorder->GetElapsedMs(), bytes / 8);
  EXPECT_GE(recorder->GetElapsedMs(), calls.back().first);
  EXPECT_GE(bytes, 6u * 1024);
}

// The thread falls behind across the end of the ring: one drain takes both parts.
TEST_F(RecorderTest, DrainAcrossTheRingEndKeepsTheStreamInOrder) {
  Install(0, 8);  // the ring lasts 512 ms of real time, far beyond the pause
  auto recorder = Recorder(mono8k_);
  ProgressLog::Instance().sleepAtMs = 28 * 128;
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(40));
  recorder->StopRecording(nullptr);
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env_, wav_, 1, &bytes);
  EXPECT_GT(bytes, 32u * 1024);
  // Some drain moved several blocks at once (the one after the pause).
  auto calls = ProgressLog::Instance().Calls();
  unsigned biggestStep = 0;
  for (std::size_t i = 1; i < calls.size(); ++i)
    biggestStep = std::max(biggestStep, calls[i].first - calls[i - 1].first);
  EXPECT_GE(biggestStep, 3u * 128);
}

// The stop writes what the device captured up to it, in whole frames: a recording
// stopped between two blocks ends with a part of a block, and the time counts it.
TEST_F(RecorderTest, StopKeepsTheCaptureUpToTheStop) {
  const WAVEFORMATEX format = PcmFormat(8000, 16, 1);  // blocks of 2000 bytes, 125 ms
  auto recorder = Recorder(format);
  int endsInsideABlock = 0;
  for (int i = 0; i < 3; ++i) {
    ProgressLog::Instance().Reset();
    ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(recorder->StopRecording(nullptr), 0);
    std::uint32_t bytes = 0;
    ExpectFinishedRecording(env_, wav_, 2, &bytes);
    EXPECT_GE(bytes, 2u * 2000);
    EXPECT_EQ(recorder->GetElapsedMs(), bytes / 16);
    if (bytes % 2000 != 0) ++endsInsideABlock;
  }
  // The device's clock runs on between blocks: a stop that lands exactly on a block's
  // end three times over is all but impossible.
  EXPECT_GT(endsInsideABlock, 0);
}

// Recordings that run side by side, one per rate, each with its own callback log.
struct CallLog {
  std::mutex mutex;
  std::vector<unsigned> ms;
};
CallLog g_rateLogs[5];
template <int N>
int RateCallback(unsigned ms, long value) {
  std::lock_guard<std::mutex> lock(g_rateLogs[N].mutex);
  g_rateLogs[N].ms.push_back(value == 1 ? ms : ~0u);
  return 0;
}
constexpr AudioProgressProc kRateCallbacks[] = {RateCallback<0>, RateCallback<1>, RateCallback<2>,
                                                RateCallback<3>, RateCallback<4>};

// A minute of audio at every rate (the device runs 8 times faster than real time): the
// time after the stop is the file's length in milliseconds, truncated, and every
// callback's time is that of the whole blocks written by then.
TEST_F(RecorderTest, ElapsedTimeIsTheFileLengthAtEveryRate) {
  Install(0, 8);
  const unsigned rates[] = {8000, 11025, 22050, 44100, 48000};
  std::vector<std::unique_ptr<CAudioRecorder>> recorders;
  for (int i = 0; i < 5; ++i) {
    g_rateLogs[i].ms.clear();
    recorders.push_back(Recorder(PcmFormat(rates[i], 16, 1)));
    std::string path = env_.Path("rate" + std::to_string(i) + ".wav");
    ASSERT_EQ(recorders[i]->StartRecording(path.c_str(), kRateCallbacks[i]), 1) << rates[i];
  }
  for (auto& recorder : recorders) {
    ASSERT_TRUE(
        WaitUntil([&] { return recorder->GetElapsedMs() >= 60000; }, std::chrono::seconds(60)));
    EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  }
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rates[i]);
    const std::uint64_t perSecond = rates[i] * 2ull;
    std::uint32_t bytes = 0;
    ExpectFinishedRecording(env_, env_.Path("rate" + std::to_string(i) + ".wav"), 2, &bytes);
    EXPECT_GE(bytes, 60 * perSecond);
    EXPECT_EQ(recorders[i]->GetElapsedMs(), std::uint64_t{bytes} * 1000 / perSecond);
    const std::uint64_t blockMs = recorders[i]->NotifySize() * 1000ull;
    unsigned last = 0;
    for (unsigned ms : g_rateLogs[i].ms) {
      ASSERT_NE(ms, ~0u);
      EXPECT_GE(ms, last);
      last = ms;
      // The only whole number of blocks whose time truncates to ms.
      std::uint64_t blocks = (ms * perSecond + blockMs - 1) / blockMs;
      EXPECT_EQ(blocks * blockMs / perSecond, ms);
    }
    EXPECT_GE(last, 59000u);
  }
}

// Past the spool's bound whole blocks are dropped: the next callback says so, the
// recording goes on, and the file holds whole blocks of the stream in order, with the
// time of what it holds.
TEST_F(RecorderTest, StallPastTheBoundDropsWholeBlocksAndSaysSo) {
  auto recorder = Recorder(mono8k_);
  CAudioRecorder::LimitSpoolForTesting(8 * 1024);  // 1 s of audio
  ProgressLog& log = ProgressLog::Instance();
  log.sleepAtMs = 2 * 128;
  log.sleepAtForMs = 400;  // 6.4 s of audio at the device's speed
  int started = recorder->StartRecording(wav_.c_str(), ProgressLog::Callback);
  CAudioRecorder::LimitSpoolForTesting(0);
  ASSERT_EQ(started, 1);
  ASSERT_TRUE(WaitUntil([&] {
    auto calls = log.Calls();
    auto drop = std::find_if(calls.begin(), calls.end(),
                             [](auto call) { return call.second == E_AUDIO_DROPPED; });
    return drop != calls.end() && calls.end() - drop > 3;
  }));
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);  // not a failure
  auto calls = log.Calls();
  EXPECT_EQ(calls.back().second, 1);
  for (auto [ms, value] : calls) EXPECT_TRUE(value == 1 || value == E_AUDIO_DROPPED) << value;

  ParsedWav wav = ParseWav(wav_);
  ASSERT_TRUE(wav.wellFormed);
  EXPECT_EQ(recorder->GetElapsedMs(), wav.dataSize / 8);
  // Each block of the file is a block of the stream, later than the one before.
  std::uint64_t stream = 0;
  int gaps = 0;
  for (std::size_t at = 0; at < wav.data.size(); at += 1024) {
    std::size_t n = std::min<std::size_t>(1024, wav.data.size() - at);
    auto matches = [&](std::uint64_t offset) {
      for (std::size_t j = 0; j < n; ++j)
        if (wav.data[at + j] != env_.KnownByte(offset + j)) return false;
      return true;
    };
    std::uint64_t offset = stream;
    while (!matches(offset) && offset < stream + 1000 * 1024) offset += 1024;
    ASSERT_TRUE(matches(offset)) << "block at " << at;
    if (offset != stream) ++gaps;
    stream = offset + n;
  }
  EXPECT_GE(gaps, 1);
}

// A recording whose process is killed leaves a file that readers take as it is: the
// header's sizes were brought up to date while it ran.
TEST_F(RecorderTest, KilledRecordingStillReads) {
  Install(0, 1);  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  ASSERT_TRUE(RecordInAChildAndKill(format, std::chrono::seconds(3)));
  const std::size_t twoSeconds = 2 * format.nAvgBytesPerSec;
  auto view = ReadWithSndfile(wav_);
  ASSERT_TRUE(view.opened);
  EXPECT_GE(view.raw.size(), twoSeconds);
  for (std::size_t i = 0; i < view.raw.size(); ++i)
    ASSERT_EQ(view.raw[i], env_.KnownByte(i)) << "libsndfile, byte " << i;
  const std::string raw = env_.Path("sox.raw");
  ASSERT_EQ(std::system(("sox -q '" + wav_ + "' -t raw '" + raw + "'").c_str()), 0);
  auto soxBytes = ReadFileBytes(raw);
  EXPECT_GE(soxBytes.size(), twoSeconds);
  for (std::size_t i = 0; i < soxBytes.size(); ++i)
    ASSERT_EQ(soxBytes[i], env_.KnownByte(i)) << "sox, byte " << i;
}

// Killed in its first second, from right after the start on: the header was whole from
// the file's first write, so the file opens in every reader, holding the start of the
// stream.
TEST_F(RecorderTest, KilledInTheFirstSecondStillOpensEverywhere) {
  Install(0, 1);  // real time
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  for (int ms : {0, 100, 300, 600, 900}) {
    SCOPED_TRACE(ms);
    ASSERT_TRUE(RecordInAChildAndKill(format, std::chrono::milliseconds(ms)));
    auto view = ReadWithSndfile(wav_);
    ASSERT_TRUE(view.opened);
    for (std::size_t i = 0; i < view.raw.size(); ++i)
      ASSERT_EQ(view.raw[i], env_.KnownByte(i)) << "libsndfile, byte " << i;
    const std::string sox = "sox -q '" + wav_ + "' -t raw /dev/null";
    EXPECT_EQ(std::system(sox.c_str()), 0);
    const std::string python =
        "/usr/bin/python3 -c 'import sys, wave; wave.open(sys.argv[1]).getnframes()' '" + wav_ +
        "'";
    EXPECT_EQ(std::system(python.c_str()), 0);
  }
}

// An overrun (the whole process held, here by the device's clock jumping 6 s on) loses
// audio: the host hears of it as a drop, and the file shows the gap.
TEST_F(RecorderTest, OverrunIsReportedAsADropAndLeavesAGap) {
  env_.Install({{.name = "mic",
                 .description = "Mic",
                 .speed = 16,
                 .holdAtFrames = 4 * 1024,
                 .holdMs = 6000}});
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ProgressLog& log = ProgressLog::Instance();
  ASSERT_TRUE(WaitUntil([&] {
    auto calls = log.Calls();
    return !calls.empty() && std::any_of(calls.begin(), calls.end(), [](auto call) {
      return call.second == E_AUDIO_DROPPED;
    }) && calls.back().first >= 12 * 128;
  }));
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);  // not a failure
  ParsedWav wav = ParseWav(wav_);
  ASSERT_TRUE(wav.wellFormed);
  std::size_t first = 0;
  while (first < wav.data.size() && wav.data[first] == env_.KnownByte(first)) ++first;
  EXPECT_GE(first, 4u * 1024);
  EXPECT_LT(first, wav.data.size()) << "no gap in the recorded stream";
}

// What the stop's own last read of the device meets is reported like anywhere else,
// before the stop returns: a device failure, or an overrun (the clock jumps 6 s on, as
// for a process held meanwhile). The device meets it a few frames into the first
// period, and the stop comes before the filler reads that period; should the machine
// be slow enough for the filler to get there first, it is reported all the same.
TEST_F(RecorderTest, WhatTheStopsLastReadMeetsIsReported) {
  struct Case {
    const char* what;
    PacerDevice device;
    long reported;
    long stopResult;
  };
  const Case cases[] = {
      {"device failure", {.failAfterFrames = 100}, E_DEVICE_FAILED, E_DEVICE_FAILED},
      {"overrun", {.holdAtFrames = 100, .holdMs = 6000}, E_AUDIO_DROPPED, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacerDevice device = c.device;
    device.name = "mic";
    device.description = "Mic";
    env_.Install({device});  // real time: a period lasts 125 ms
    ProgressLog::Instance().Reset();
    auto recorder = Recorder(mono8k_);
    ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(recorder->StopRecording(nullptr), c.stopResult);
    auto calls = ProgressLog::Instance().Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().second, c.reported);
    ExpectFinishedRecording(env_, wav_, 1);
  }
}

// A drop past the bound that the host's stop overtakes (no progress call came after
// it) still reaches the host: in the last call, before the stop returns.
TEST_F(RecorderTest, DropBeforeTheStopIsReportedBeforeTheStopReturns) {
  auto recorder = Recorder(mono8k_);
  CAudioRecorder::LimitSpoolForTesting(8 * 1024);  // 1 s of audio
  ProgressLog& log = ProgressLog::Instance();
  log.sleepAtMs = 2 * 128;
  log.sleepAtForMs = 1000;  // 16 s of audio at the device's speed
  int started = recorder->StartRecording(wav_.c_str(), ProgressLog::Callback);
  CAudioRecorder::LimitSpoolForTesting(0);
  ASSERT_EQ(started, 1);
  // The stop comes while the callback holds the capture thread up, once the ring (4 s)
  // and the spool (1 s) have overflowed.
  ASSERT_TRUE(WaitUntil([&] {
    auto calls = log.Calls();
    return !calls.empty() && calls.back().first >= 2 * 128;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  auto calls = log.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back().second, E_AUDIO_DROPPED);
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].second, 1) << i;
  ParsedWav wav = ParseWav(wav_);
  ASSERT_TRUE(wav.wellFormed);
  EXPECT_EQ(recorder->GetElapsedMs(), wav.dataSize / 8);
}

TEST_F(RecorderTest, SecondStartWhileRecordingIsRefused) {
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(2));
  std::uint32_t before = recorder->GetElapsedMs();
  EXPECT_EQ(recorder->StartRecording(env_.Path("other.wav").c_str(), nullptr), 0);
  EXPECT_GE(recorder->GetElapsedMs(), before);  // not reset
  EXPECT_FALSE(std::filesystem::exists(env_.Path("other.wav")));
  recorder->StopRecording(nullptr);
  ExpectFinishedRecording(env_, wav_, 1);
}

TEST_F(RecorderTest, ElapsedTimeStaysAfterStopUntilTheNextStart) {
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(3));
  recorder->StopRecording(nullptr);
  std::uint32_t reached = recorder->GetElapsedMs();
  EXPECT_GT(reached, 0u);
  // The file is finished: nothing is left to change the time.
  EXPECT_EQ(reached, ParseWav(wav_).dataSize / 8);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);  // a second stop has nothing to do
  EXPECT_EQ(recorder->GetElapsedMs(), reached);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  EXPECT_LT(recorder->GetElapsedMs(), reached);
  recorder->StopRecording(nullptr);
}

TEST_F(RecorderTest, StopWithoutStartAndNullCallback) {
  auto recorder = Recorder(mono8k_);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  ASSERT_TRUE(WaitUntil([&] { return recorder->GetElapsedMs() >= 2 * 128; }));
  recorder->StopRecording(nullptr);
  ExpectFinishedRecording(env_, wav_, 1);
}

// Without a device or a usable PCM format nothing can be sized: a negative result,
// and no file appears.
TEST_F(RecorderTest, StartWithoutDeviceOrUsableFormatFails) {
  CAudioRecorder noDevice;
  noDevice.SetCaptureFormat(&mono8k_);
  EXPECT_LT(noDevice.StartRecording(wav_.c_str(), nullptr), 0);

  WAVEFORMATEX zero{};
  WAVEFORMATEX nonPcm = mono8k_;
  nonPcm.wFormatTag = 2;
  nonPcm.cbSize = 32;
  WAVEFORMATEX inconsistent = mono8k_;
  inconsistent.nBlockAlign = 3;
  WAVEFORMATEX twentyFourBit = PcmFormat(8000, 24, 1);
  for (const WAVEFORMATEX& f : {zero, nonPcm, inconsistent, twentyFourBit}) {
    auto recorder = Recorder(f);
    EXPECT_LT(recorder->StartRecording(wav_.c_str(), nullptr), 0);
    EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(wav_) && ParseWav(wav_).dataSize > 0);
}

TEST_F(RecorderTest, FormatTheDeviceRefusesFailsToStart) {
  env_.Install({{.name = "mic", .description = "Mic", .formats = {"S16_LE"}, .rates = {44100}}});
  auto recorder = Recorder(mono8k_);
  EXPECT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), E_BAD_FORMAT);
  // Nothing is recording: the host may pick another device, with or without a stop.
  EXPECT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
  recorder->StopRecording(nullptr);
  EXPECT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
}

// A start that fails gives the device back: on a device that only one may open at a
// time, the probe still finds its formats.
TEST_F(RecorderTest, UncreatableFileIsNotStartedAndFreesTheDevice) {
  env_.Install({{.name = "mic", .description = "Mic", .speed = 16, .exclusive = true}});
  auto recorder = Recorder(mono8k_);
  EXPECT_EQ(recorder->StartRecording("/nonexistent-folder/take.wav", nullptr), 0);
  recorder->ProbeCaptureFormats();
  EXPECT_EQ(recorder->FormatCount(), 16);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  // The recorder is not left busy.
  EXPECT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  recorder->StopRecording(nullptr);
}

// A device that fails mid-recording: the recording ends on its own thread with every
// frame captured before (also the part of a block), the last callback carries the
// failure, the device is given back at once, and the stop reports the failure too.
TEST_F(RecorderTest, DeviceFailureEndsTheRecordingAndReachesTheHost) {
  env_.Install({{.name = "mic",
                 .description = "Mic",
                 .failAfterFrames = 5 * 1024 + 100,
                 .speed = 16,
                 .exclusive = true}});  // five whole blocks and a little
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_EQ(WaitForFailure(), E_DEVICE_FAILED);
  // Finished before the host does anything: the file is whole and the device free.
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env_, wav_, 1, &bytes);
  EXPECT_EQ(bytes, 5u * 1024 + 100);
  recorder->ProbeCaptureFormats();
  EXPECT_EQ(recorder->FormatCount(), 16);
  EXPECT_EQ(recorder->StopRecording(nullptr), E_DEVICE_FAILED);
  ExpectFailureReportedOnceAtTheEnd(E_DEVICE_FAILED);
  EXPECT_EQ(recorder->GetElapsedMs(), (5u * 1024 + 100) * 1000 / 8000);
  ExpectFinishedRecording(env_, wav_, 1);

  Install(0);
  EXPECT_EQ(recorder->StartRecording(env_.Path("next.wav").c_str(), nullptr), 1);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  ExpectFinishedRecording(env_, env_.Path("next.wav"), 1);
}

// The disk fills up (a file-size limit stands in for it): the recording ends, its
// header says exactly what reached the disk, and the host hears of it.
TEST_F(RecorderTest, FullDiskFinishesTheFileAndReachesTheHost) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // A write fails half-way, 10 bytes into a block.
  small.rlim_cur = 56 + 8192 + 10;
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  long failure = WaitForFailure();
  long stopped = recorder->StopRecording(nullptr);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(failure, E_WRITE_FAILED);
  EXPECT_EQ(stopped, E_WRITE_FAILED);
  ExpectFailureReportedOnceAtTheEnd(E_WRITE_FAILED);
  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env_, wav_, 1, &bytes);
  // Every whole frame that reached the disk is kept, and the header says so.
  EXPECT_EQ(bytes, 8192u + 10);
  EXPECT_EQ(std::filesystem::file_size(wav_), 56u + bytes);

  EXPECT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  recorder->StopRecording(nullptr);
  ExpectFinishedRecording(env_, wav_, 1);
}

// A recording that reaches the largest size the WAV header can state ends there (the
// limit is lowered for the test: 4 GiB would take hours).
TEST_F(RecorderTest, RecordingEndsAtTheLargestSizeTheFileCanState) {
  auto recorder = Recorder(mono8k_);
  CRiffWaveFile::LimitDataForTesting(5 * 1024 + 512);
  int started = recorder->StartRecording(wav_.c_str(), ProgressLog::Callback);
  CRiffWaveFile::LimitDataForTesting(0);
  ASSERT_EQ(started, 1);
  ASSERT_EQ(WaitForFailure(), E_FILE_TOO_LARGE);
  EXPECT_EQ(recorder->StopRecording(nullptr), E_FILE_TOO_LARGE);
  ExpectFailureReportedOnceAtTheEnd(E_FILE_TOO_LARGE);
  auto wav = ParseWav(wav_);
  ASSERT_TRUE(wav.wellFormed);
  EXPECT_EQ(wav.dataSize, 5u * 1024 + 512);
  for (std::size_t i = 0; i < wav.data.size(); ++i) ASSERT_EQ(wav.data[i], env_.KnownByte(i)) << i;
}

std::atomic<CAudioRecorder*> g_stopFromCallback{nullptr};

// The host stops the recording from its own callback: the stop finishes the file and
// returns without waiting for the thread it runs on; no callback follows.
TEST_F(RecorderTest, StopFromTheCallbackDoesNotWaitForItself) {
  auto recorder = Recorder(mono8k_);
  g_stopFromCallback = recorder.get();
  ProgressLog::Instance().hook = [](unsigned ms, long) {
    CAudioRecorder* recorder = g_stopFromCallback.load();
    if (ms >= 3 * 128 && recorder) {
      recorder->StopRecording(nullptr);
      recorder->StartRecording("/tmp/never.wav", nullptr);  // busy: refused
      g_stopFromCallback = nullptr;
    }
  };
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  // The next start waits for the ending thread instead of reporting busy.
  ASSERT_TRUE(WaitUntil([] { return g_stopFromCallback.load() == nullptr; }));
  auto calls = ProgressLog::Instance().Calls();
  ExpectFinishedRecording(env_, wav_, 1);
  EXPECT_FALSE(std::filesystem::exists("/tmp/never.wav"));
  ASSERT_EQ(recorder->StartRecording(env_.Path("next.wav").c_str(), nullptr), 1);
  EXPECT_EQ(ProgressLog::Instance().Calls().size(), calls.size());
  EXPECT_GE(calls.back().first, 3u * 128);
  recorder->StopRecording(nullptr);
  ExpectFinishedRecording(env_, env_.Path("next.wav"), 1);
}

TEST_F(RecorderTest, ThreadThatCannotStartIsNotAStartedRecording) {
  for (int startsBefore : {0, 1, 2}) {  // the writer, the layer's filler, the capture thread
    auto recorder = Recorder(mono8k_);
    FailThreadStartAfterForTesting(startsBefore);
    EXPECT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), E_OUTOFMEMORY);
    FailThreadStartAfterForTesting(-1);
    recorder->StopRecording(nullptr);
    EXPECT_TRUE(ParseWav(wav_).wellFormed);
    EXPECT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
    recorder->StopRecording(nullptr);
  }
}

TEST_F(RecorderTest, DestructionDuringRecordingFinishesTheFile) {
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(2));
  recorder.reset();
  ExpectFinishedRecording(env_, wav_, 1);
}

// A stopped recording gives the device back: on a device that only one may open at a
// time, the next probe finds its formats and the next recording starts.
TEST_F(RecorderTest, StopGivesAnExclusiveDeviceBack) {
  env_.Install({{.name = "mic", .description = "Mic", .speed = 16, .exclusive = true}});
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(2));
  recorder->StopRecording(nullptr);
  ExpectFinishedRecording(env_, wav_, 1);
  recorder->ProbeCaptureFormats();
  EXPECT_EQ(recorder->FormatCount(), 16);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);
  EXPECT_EQ(recorder->StopRecording(nullptr), 0);  // a second stop has nothing to do
}

TEST_F(RecorderTest, DeviceCannotChangeDuringRecording) {
  auto recorder = Recorder(mono8k_);
  ASSERT_EQ(recorder->StartRecording(wav_.c_str(), nullptr), 1);
  EXPECT_EQ(recorder->OpenCaptureDevice("mic"), E_INVALID_CALL);
  recorder->StopRecording(nullptr);
  EXPECT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
  ExpectFinishedRecording(env_, wav_, 1);
}

}  // namespace
