// The test PCM itself: it runs at the clock's pace, delivers the known data, keeps
// what is played, and refuses what its configuration does not list.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>

#include "support/alsa_test_env.h"

using namespace phonora_test;

namespace {

// Half a second of buffer (an eighth of a second at speed 4) rides out a loaded machine.
constexpr unsigned kLatencyUs = 500000;

// Each test installs its own devices through env_, then talks to them with plain ALSA calls, as
// any player or recorder would.
class PacerPluginTest : public ::testing::Test {
 protected:
  // Opens the named PCM and asks for mono signed 16-bit interleaved samples at the given rate with
  // kLatencyUs of buffer; a failed open returns null, which the callers assert against.
  snd_pcm_t* Open(const char* name, snd_pcm_stream_t stream, unsigned rate) {
    snd_pcm_t* pcm = nullptr;
    EXPECT_EQ(snd_pcm_open(&pcm, name, stream, 0), 0);
    if (pcm) {
      // Software resampling is off (the 0), so a rate the device does not list fails here instead
      // of being converted.
      EXPECT_EQ(snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                                   rate, 0, kLatencyUs),
                0);
    }
    return pcm;
  }
  AlsaTestEnv env_;
};

// 8000 frames at 8000 Hz and speed 4 take a quarter of a second, no less.
constexpr auto kQuarterSecond = std::chrono::milliseconds(240);

TEST_F(PacerPluginTest, CaptureDeliversTheKnownDataAtTheClocksPace) {
  env_.Install({{.name = "mic", .description = "Mic", .speed = 4}});
  snd_pcm_t* pcm = Open("mic", SND_PCM_STREAM_CAPTURE, 8000);
  ASSERT_NE(pcm, nullptr);
  std::vector<std::uint8_t> got(8000 * 2);
  auto start = std::chrono::steady_clock::now();
  // The clock starts before the stream does, so the measured time can only come out longer than
  // the device's pace.
  ASSERT_EQ(snd_pcm_start(pcm), 0);
  std::size_t frames = 0;
  // readi may return fewer frames than asked, so the loop goes on from where it stopped; 8000
  // frames of 2 bytes fill the 16000-byte buffer.
  while (frames < 8000) {
    snd_pcm_sframes_t n = snd_pcm_readi(pcm, got.data() + frames * 2, 8000 - frames);
    ASSERT_GT(n, 0) << snd_strerror(static_cast<int>(n));
    frames += static_cast<std::size_t>(n);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, kQuarterSecond);
  // Byte i is compared with byte i of the known stream from its beginning, so a lost or repeated
  // block shows at its first byte.
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], env_.KnownByte(i)) << i;
  snd_pcm_close(pcm);
}

// Without a source the device captures silence in its format: the middle of the range
// for unsigned 8-bit samples, zero for signed 16-bit ones.
TEST_F(PacerPluginTest, CaptureWithoutSourceIsSilenceOfTheFormat) {
  env_.Install({{.name = "mic", .description = "Mic", .speed = 16, .silent = true}});
  const struct {
    snd_pcm_format_t format;
    std::uint8_t silence;
  } cases[] = {{SND_PCM_FORMAT_U8, 0x80}, {SND_PCM_FORMAT_S16_LE, 0x00}};
  for (auto c : cases) {
    SCOPED_TRACE(snd_pcm_format_name(c.format));
    snd_pcm_t* pcm = nullptr;
    ASSERT_EQ(snd_pcm_open(&pcm, "mic", SND_PCM_STREAM_CAPTURE, 0), 0);
    ASSERT_EQ(
        snd_pcm_set_params(pcm, c.format, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 8000, 0, kLatencyUs),
        0);
    // The buffer is sized for 16-bit samples; U8 uses only its first 800 bytes. The 0x55 fill is
    // neither silence value, so a byte the reads never wrote fails the check.
    std::vector<std::uint8_t> got(800 * 2, 0x55);
    // The stream is mono, so a frame is 1 byte for U8 and 2 for S16_LE.
    const std::size_t frameBytes = static_cast<std::size_t>(snd_pcm_format_width(c.format) / 8);
    std::size_t frames = 0;
    while (frames < 800) {
      snd_pcm_sframes_t n = snd_pcm_readi(pcm, got.data() + frames * frameBytes, 800 - frames);
      ASSERT_GT(n, 0) << snd_strerror(static_cast<int>(n));
      frames += static_cast<std::size_t>(n);
    }
    for (std::size_t i = 0; i < 800 * frameBytes; ++i) ASSERT_EQ(got[i], c.silence) << i;
    snd_pcm_close(pcm);
  }
}

TEST_F(PacerPluginTest, PlaybackIsPacedAndKeptInTheSink) {
  env_.Install({{.name = "spk",
                 .description = "Speakers",
                 .ioid = "Output",
                 .speed = 4,
                 .sink = env_.Path("played.raw")}});
  snd_pcm_t* pcm = Open("spk", SND_PCM_STREAM_PLAYBACK, 8000);
  ASSERT_NE(pcm, nullptr);
  std::vector<std::uint8_t> sent(8000 * 2);
  // Each byte is 13 more than the one before, wrapping at 256, so a dropped or reordered block
  // shows in the sink.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 13);
  auto start = std::chrono::steady_clock::now();
  std::size_t frames = 0;
  while (frames < 8000) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, sent.data() + frames * 2, 8000 - frames);
    // A loaded machine may let the buffer run dry: recover as a player does.
    if (n == -EPIPE) {
      // After prepare the same frames are written again, since frames did not advance on the
      // failed write.
      ASSERT_EQ(snd_pcm_prepare(pcm), 0);
      continue;
    }
    ASSERT_GT(n, 0) << snd_strerror(static_cast<int>(n));
    frames += static_cast<std::size_t>(n);
  }
  // Drain waits until every frame has been played, so the time covers the whole quarter second and
  // the sink is complete before it is read.
  ASSERT_EQ(snd_pcm_drain(pcm), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kQuarterSecond);
  snd_pcm_close(pcm);
  // The sink holds exactly the bytes sent, in order.
  EXPECT_EQ(ReadFileBytes(env_.Path("played.raw")), sent);
}

TEST_F(PacerPluginTest, RefusesWhatItsListsLeaveOut) {
  env_.Install({{.name = "mic",
                 .description = "Mic",
                 .formats = {"S16_LE"},
                 .rates = {44100},
                 .channels = {2}}});
  snd_pcm_t* pcm = nullptr;
  ASSERT_EQ(snd_pcm_open(&pcm, "mic", SND_PCM_STREAM_CAPTURE, 0), 0);
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  // hw is filled with the whole configuration space the device offers; each test below asks about
  // one value without choosing it.
  snd_pcm_hw_params_any(pcm, hw);
  // U8, 22050 Hz and one channel are each outside the lists installed, so each answers -EINVAL.
  EXPECT_EQ(snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_U8), -EINVAL);
  EXPECT_EQ(snd_pcm_hw_params_test_rate(pcm, hw, 22050, 0), -EINVAL);
  EXPECT_EQ(snd_pcm_hw_params_test_channels(pcm, hw, 1), -EINVAL);
  EXPECT_EQ(snd_pcm_hw_params_test_rate(pcm, hw, 44100, 0), 0);
  snd_pcm_close(pcm);
}

}  // namespace

TEST_F(PacerPluginTest, ExclusiveDeviceIsBusyWhileOpen) {
  env_.Install({{.name = "mic", .description = "Mic", .exclusive = true}});
  snd_pcm_t* first = nullptr;
  snd_pcm_t* second = nullptr;
  ASSERT_EQ(snd_pcm_open(&first, "mic", SND_PCM_STREAM_CAPTURE, 0), 0);
  // While the first handle is open a second open answers -EBUSY; once it is closed the same open
  // succeeds.
  EXPECT_EQ(snd_pcm_open(&second, "mic", SND_PCM_STREAM_CAPTURE, 0), -EBUSY);
  snd_pcm_close(first);
  ASSERT_EQ(snd_pcm_open(&second, "mic", SND_PCM_STREAM_CAPTURE, 0), 0);
  snd_pcm_close(second);
}
