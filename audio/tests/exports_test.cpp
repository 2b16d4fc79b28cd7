// The thirteen exports of libPhonora.so, called as a host calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "support/recording_fixture.h"

using namespace phonora_test;

namespace {

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgressLog::Instance().Reset();
    env_.Install({
        {.name = "default", .description = "Default"},
        {.name = "usb", .description = "USB microphone", .speed = 16},
        {.name = "cd",
         .description = "Line\nCD input",
         .formats = {"S16_LE"},
         .rates = {44100},
         .speed = 16},
    });
  }
  void TearDown() override { PN_UnInit(); }

  std::vector<std::string> DeviceList() {
    std::vector<std::vector<char>> buffers(PN_MAX_CAPTURE_DEVICES, std::vector<char>(260, 0));
    std::vector<char*> list;
    for (auto& b : buffers) list.push_back(b.data());
    EXPECT_EQ(PN_GetDeviceList(list.data()), 1);
    std::vector<std::string> out;
    for (auto& b : buffers)
      if (b[0]) out.push_back(b.data());
    return out;
  }

  AlsaTestEnv env_;
  std::string wav_ = env_.Path("take.wav");
};

TEST_F(ExportsTest, BeforeInitNothingAnswers) {
  PN_UnInit();
  EXPECT_EQ(PN_GetDeviceNum(), 0);
  char buffer[260] = "untouched";
  char* list[] = {buffer};
  EXPECT_EQ(PN_GetDeviceList(list), 0);
  EXPECT_EQ(PN_SelectDevice(0), 0);
  EXPECT_EQ(PN_GetAudioSettingNum(0), 0);
  WAVEFORMATEX formats[16];
  EXPECT_EQ(PN_GetAudioSettingList(0, formats), 0);
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  EXPECT_EQ(PN_SelectAudioSetting(&f), 0);
  EXPECT_EQ(PN_Record(wav_.c_str(), nullptr), 0);
  EXPECT_EQ(PN_GetAudioTime(nullptr), 0);
  PN_StopRecord(nullptr);
  PN_StopPlay(nullptr);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_FALSE(std::filesystem::exists(wav_));
}

// The road of one recording, from PN_Init to PN_UnInit.
TEST_F(ExportsTest, RoadOfOneRecording) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  EXPECT_EQ(DeviceList(), (std::vector<std::string>{"USB microphone", "Line CD input"}));
  ASSERT_EQ(PN_SelectDevice(1), 0);
  ASSERT_EQ(PN_GetAudioSettingNum(0), 2);
  WAVEFORMATEX formats[16];
  ASSERT_EQ(PN_GetAudioSettingList(0, formats), 1);
  EXPECT_EQ(formats[0].nSamplesPerSec, 44100u);
  EXPECT_EQ(formats[0].nChannels, 1);
  EXPECT_EQ(formats[1].nChannels, 2);
  EXPECT_EQ(formats[1].wBitsPerSample, 16);
  ASSERT_EQ(PN_SelectAudioSetting(&formats[0]), 0);  // 88200 bytes/s: blocks of 11024

  ASSERT_EQ(PN_Record(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(5));
  long during = PN_GetAudioTime(nullptr);
  EXPECT_GT(during, 0);
  PN_StopRecord(nullptr);
  long reached = PN_GetAudioTime(nullptr);
  EXPECT_GE(reached, during);
  EXPECT_GE(reached, static_cast<long>(ProgressLog::Instance().Calls().back().first));

  std::uint32_t bytes = 0;
  ExpectFinishedRecording(env_, wav_, 2, &bytes);
  // The time is what the file holds, the stop's final drain included.
  EXPECT_EQ(reached, static_cast<long>(std::uint64_t{bytes} * 1000 / 88200));
  auto view = ReadWithSndfile(wav_);
  EXPECT_TRUE(view.opened);
  EXPECT_EQ(view.sampleRate, 44100);
  EXPECT_EQ(view.frames, bytes / 2);
  PN_UnInit();
  EXPECT_EQ(PN_GetAudioTime(nullptr), 0);
}

TEST_F(ExportsTest, DeviceNumbersOutsideTheTableFail) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  for (int number : {-1, 2, 19, 20, 1000}) EXPECT_LT(PN_SelectDevice(number), 0) << number;
  EXPECT_EQ(PN_GetAudioSettingNum(0), 0);  // no device was opened
}

TEST_F(ExportsTest, RecordBeforeSelectionsFails) {
  ASSERT_EQ(PN_Init(), 1);
  EXPECT_LT(PN_Record(wav_.c_str(), nullptr), 0);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  EXPECT_LT(PN_Record(wav_.c_str(), nullptr), 0);  // no format yet
  WAVEFORMATEX mp3Like = PcmFormat(8000, 8, 1);
  mp3Like.wFormatTag = 0x55;
  mp3Like.cbSize = 12;
  EXPECT_EQ(PN_SelectAudioSetting(&mp3Like), 0);
  EXPECT_LT(PN_Record(wav_.c_str(), nullptr), 0);  // only PCM is recorded
  EXPECT_FALSE(std::filesystem::exists(wav_));
}

TEST_F(ExportsTest, SecondInitDropsSelectionsButKeepsTheDeviceTable) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  ASSERT_EQ(PN_GetAudioSettingNum(0), 16);
  ASSERT_EQ(PN_Init(), 1);
  WAVEFORMATEX formats[16];
  std::memset(formats, 0x77, sizeof formats);
  EXPECT_EQ(PN_GetAudioSettingList(0, formats), 1);
  EXPECT_EQ(formats[0].nChannels, 0x7777);  // nothing copied before a probe
  EXPECT_EQ(PN_GetAudioSettingNum(0), 0);   // no device any more
  EXPECT_LT(PN_Record(wav_.c_str(), nullptr), 0);
  EXPECT_EQ(DeviceList(), (std::vector<std::string>{"USB microphone", "Line CD input"}));
  EXPECT_EQ(PN_SelectDevice(1), 0);
}

TEST_F(ExportsTest, UnInitDuringRecordingFinishesTheFile) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  WAVEFORMATEX f = PcmFormat(22050, 16, 2);
  PN_SelectAudioSetting(&f);
  ASSERT_EQ(PN_Record(wav_.c_str(), ProgressLog::Callback), 1);
  EXPECT_EQ(PN_Record(env_.Path("second.wav").c_str(), nullptr), 0);
  ASSERT_TRUE(WaitForCalls(3));
  PN_UnInit();
  ExpectFinishedRecording(env_, wav_, 4);
  EXPECT_EQ(PN_GetAudioTime(nullptr), 0);
}

TEST_F(ExportsTest, PlayFileBeforeInitCreatesThePlayer) {
  ASSERT_EQ(PN_PlayFile(env_.Path("missing.mp3").c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(1));
  PN_StopPlay(nullptr);
  EXPECT_EQ(ProgressLog::Instance().Calls().back(), (std::pair<unsigned, long>{0, 100}));
  PN_StopPlay(nullptr);             // no player any more: nothing happens
  EXPECT_EQ(PN_GetDeviceNum(), 0);  // still no recorder
}

// A PN_Record that cannot create its file leaves the device closed: an exclusive device
// is still free for the probe and for the next recording.
TEST_F(ExportsTest, FailedRecordLeavesAnExclusiveDeviceFree) {
  env_.Install({{.name = "usb", .description = "USB microphone", .speed = 16, .exclusive = true}});
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 1);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  PN_SelectAudioSetting(&f);
  EXPECT_EQ(PN_Record("/nonexistent-folder/take.wav", ProgressLog::Callback), 0);
  EXPECT_EQ(PN_GetAudioSettingNum(0), 16);
  ASSERT_EQ(PN_Record(wav_.c_str(), ProgressLog::Callback), 1);
  ASSERT_TRUE(WaitForCalls(2));
  PN_StopRecord(nullptr);
  ExpectFinishedRecording(env_, wav_, 1);
}

std::atomic<bool> g_stoppedFromCallback{false};
int StopRecordFromCallback(unsigned ms, long value) {
  ProgressLog::Callback(ms, value);
  if (ProgressLog::Instance().count == 3) {
    PN_StopRecord(nullptr);
    g_stoppedFromCallback = true;
  }
  return 0;
}

// PN_StopRecord from the callback finishes the recording and returns at once; the host
// records again afterwards.
TEST_F(ExportsTest, StopRecordFromTheCallbackDoesNotDeadlock) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  PN_SelectAudioSetting(&f);
  ASSERT_EQ(PN_Record(wav_.c_str(), StopRecordFromCallback), 1);
  ASSERT_TRUE(WaitUntil([] { return g_stoppedFromCallback.load(); }));
  // The next start waits for the ending thread rather than answering busy.
  ASSERT_EQ(PN_Record(env_.Path("next.wav").c_str(), nullptr), 1);
  EXPECT_EQ(ProgressLog::Instance().count, 3);
  ExpectFinishedRecording(env_, wav_, 1);
  PN_StopRecord(nullptr);
  ExpectFinishedRecording(env_, env_.Path("next.wav"), 1);
}

std::atomic<int> g_uninitFromCallback{-1};
int UnInitFromCallback(unsigned ms, long value) {
  ProgressLog::Callback(ms, value);
  if (ProgressLog::Instance().count == 2) {
    PN_UnInit();
    g_uninitFromCallback = PN_Init();
  }
  return 0;
}

// PN_UnInit and PN_Init from the callback are refused (they would wait for the thread
// that runs the callback): the process lives on, the recording goes on, and the host
// ends it as usual.
TEST_F(ExportsTest, UnInitFromTheCallbackIsRefused) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_GetDeviceNum(), 2);
  ASSERT_EQ(PN_SelectDevice(0), 0);
  WAVEFORMATEX f = PcmFormat(8000, 8, 1);
  PN_SelectAudioSetting(&f);
  ASSERT_EQ(PN_Record(wav_.c_str(), UnInitFromCallback), 1);
  ASSERT_TRUE(WaitForCalls(4));
  EXPECT_EQ(g_uninitFromCallback.load(), 0);
  PN_UnInit();
  ExpectFinishedRecording(env_, wav_, 1);
}

}  // namespace
