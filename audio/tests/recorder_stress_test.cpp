// Many short recordings stopped at random moments, while the capture thread drains
// and while the host's callback is busy: every file must be finished and hold an
// unbroken run of whole frames from the start of the stream.
#include <gtest/gtest.h>

#include <random>

#include "recorder/audio_recorder.h"
#include "support/recording_fixture.h"

using namespace phonora;
using namespace phonora_test;

namespace {

constexpr int kIterations = 40;
// Stops racing a drain are what this hunts for; more of them make a miss unlikely.
constexpr int kStopIterations = 120;

class RecorderStressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgressLog::Instance().Reset();
    env_.Install({{.name = "mic", .description = "Mic", .speed = 32}});
  }
  std::chrono::microseconds RandomPause() {
    return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 15000)(random_));
  }

  AlsaTestEnv env_;
  std::mt19937 random_{20261214};
};

TEST_F(RecorderStressTest, StopWhileTheThreadDrains) {
  // Large blocks at a fast clock keep the thread draining often and long, so that
  // stops land inside its drains; the ring still holds 125 ms of real time.
  env_.Install({{.name = "mic", .description = "Mic", .speed = 32}});
  const WAVEFORMATEX format = PcmFormat(44100, 16, 2);
  CAudioRecorder recorder;
  ASSERT_EQ(recorder.OpenCaptureDevice("mic"), S_OK);
  recorder.SetCaptureFormat(&format);
  for (int i = 0; i < kStopIterations; ++i) {
    std::string path = env_.Path("take" + std::to_string(i % 4) + ".wav");
    ASSERT_EQ(recorder.StartRecording(path.c_str(), ProgressLog::Callback), 1) << i;
    std::this_thread::sleep_for(RandomPause());
    EXPECT_EQ(recorder.StopRecording(nullptr), 0);
    std::uint32_t bytes = 0;
    ExpectFinishedRecording(env_, path, 4, &bytes);
    EXPECT_EQ(std::uint64_t{recorder.GetElapsedMs()}, std::uint64_t{bytes} * 1000 / 176400) << i;
  }
}

TEST_F(RecorderStressTest, DestroyDuringRecording) {
  const WAVEFORMATEX format = PcmFormat(8000, 8, 1);
  for (int i = 0; i < kIterations; ++i) {
    std::string path = env_.Path("take" + std::to_string(i % 4) + ".wav");
    auto recorder = std::make_unique<CAudioRecorder>();
    ASSERT_EQ(recorder->OpenCaptureDevice("mic"), S_OK);
    recorder->SetCaptureFormat(&format);
    ASSERT_EQ(recorder->StartRecording(path.c_str(), ProgressLog::Callback), 1) << i;
    std::this_thread::sleep_for(RandomPause());
    recorder.reset();
    ExpectFinishedRecording(env_, path, 1);
  }
}

}  // namespace
