// The player against ALSA's "default" device, made a paced virtual device by the tests'
// ALSA configuration: playing to the end, stopping, refusing a second start, files that
// cannot be played, and a device that fails.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "play_log.h"
#include "player/audio_player.h"
#include "support/alsa_test_env.h"
#include "tagged_audio.h"

using namespace player_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first.Clear();
    g_second.Clear();
    InstallDefault({});
  }

  // "default" accepts every rate of the fixtures; what it plays goes to the sink file.
  void InstallDefault(phonora_test::PacerDevice device) {
    device.name = "default";
    device.description = "Default";
    device.formats = {"S16_LE"};
    device.rates = {11025, 32000, 44100};
    device.sink = sink_;
    env_.Install({device});
  }

  phonora_test::AlsaTestEnv env_;
  std::string sink_ = env_.Path("played.raw");
};

struct Track {
  const char* file;
  std::chrono::milliseconds length;
};

TEST_F(PlayerTest, EachFixturePlaysToItsEnd) {
  const Track tracks[] = {
      {"tone-44k-stereo.mp3", 2000ms},
      {"tone-32k-mono.mp3", 1500ms},
      {"tone-11k-mono.wav", 1000ms},
  };
  CAudioPlayer player;  // one player for several playbacks, one after another
  for (const auto& track : tracks) {
    SCOPED_TRACE(track.file);
    g_first.Clear();
    const auto start = Clock::now();
    ASSERT_EQ(player.StartPlayback(Fixture(track.file).c_str(), FirstProgress), 1);
    ASSERT_TRUE(g_first.WaitForEnd(kPatience));
    const auto took = Clock::now() - start;

    const auto calls = g_first.Calls();
    ExpectWellFormed(calls);
    // Several reports a second (four, fewer on a loaded machine), climbing close to the
    // whole length: the last one comes at most two passes of a quarter second before it.
    ASSERT_GE(calls.size(), static_cast<size_t>(track.length.count() * 2 / 1000));
    const Call& last = calls[calls.size() - 2];
    const auto lengthMs = static_cast<unsigned>(track.length.count());
    EXPECT_GE(last.ms + 500, lengthMs);
    EXPECT_NEAR(last.value, last.ms * 100 / lengthMs, 1);
    EXPECT_GT(last.value, calls.front().value);
    // Paced by the device: about the file's length, with room for a slow machine.
    EXPECT_GE(took, track.length * 8 / 10);
    EXPECT_LT(took, track.length + 5s);

    // The playback is over: a stop finds nothing to do and nothing more is reported.
    player.StopPlayback();
    EXPECT_FALSE(g_first.WaitForCallBeyond(calls.size(), kQuietSpell));
  }
}

TEST_F(PlayerTest, TheDeviceReceivesEveryFrameOfTheFile) {
  CAudioPlayer player;
  ASSERT_EQ(player.StartPlayback(Fixture("tone-11k-mono.wav").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));

  SF_INFO info{};
  SNDFILE* wav = sf_open(Fixture("tone-11k-mono.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(wav, nullptr);
  std::vector<int16_t> expected(static_cast<size_t>(info.frames));
  ASSERT_EQ(sf_readf_short(wav, expected.data(), info.frames), info.frames);
  sf_close(wav);
  const auto played = phonora_test::ReadFileBytes(sink_);
  ASSERT_EQ(played.size(), expected.size() * sizeof(int16_t));
  EXPECT_EQ(std::memcmp(played.data(), expected.data(), played.size()), 0);
}

// WAV and FLAC files that a tagger gave an ID3v2 tag in front play like untagged ones.
// PCM files play every sample at its level: behind an ID3v2 tag whatever the samples
// look like (noise and quiet tones are full of what looks like MPEG frames), behind a
// tag with a footer, and as 32-bit floats.
TEST_F(PlayerTest, SampledFilesPlayEverySampleAtItsLevel) {
  const auto tone = ToneFrames(11025, 1, 5513);  // half a second
  const auto quiet = ToneFrames(11025, 1, 5513, 32);
  const auto noise = NoiseFrames(1, 5513);
  struct Case {
    const char* name;
    int major;
    int subtype;
    const std::vector<int16_t>& samples;
    enum { kPlain, kTagged, kTaggedWithFooter } tag;
  };
  const Case cases[] = {
      {"tagged.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, tone, Case::kTagged},
      {"tagged.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16, tone, Case::kTagged},
      {"tagged-noise.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, noise, Case::kTagged},
      {"tagged-quiet.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, quiet, Case::kTagged},
      {"footer.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16, tone, Case::kTaggedWithFooter},
      {"float.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, tone, Case::kPlain},
      {"float-quiet.wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, quiet, Case::kPlain},
  };
  CAudioPlayer player;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain = env_.Path("plain"), path = env_.Path(c.name);
    ASSERT_TRUE(WriteSampled(plain, c.major, 11025, 1, c.samples, c.subtype));
    if (c.tag == Case::kPlain) std::filesystem::rename(plain, path);
    else TagCopy(plain, path, c.tag == Case::kTaggedWithFooter);
    g_first.Clear();
    std::filesystem::remove(sink_);
    ASSERT_EQ(player.StartPlayback(path.c_str(), FirstProgress), 1);
    ASSERT_TRUE(g_first.WaitForEnd(kPatience));
    player.StopPlayback();  // the thread may still be finishing after its final call
    const auto calls = g_first.Calls();
    ExpectWellFormed(calls);
    ASSERT_GE(calls.size(), 2u);  // the file was played, not only ended
    const auto played = phonora_test::ReadFileBytes(sink_);
    ASSERT_EQ(played.size(), c.samples.size() * sizeof(int16_t));
    std::vector<int16_t> got(c.samples.size());
    std::memcpy(got.data(), played.data(), played.size());
    // Floats come back within a step of rounding.
    const int tolerance = c.subtype == SF_FORMAT_FLOAT ? 1 : 0;
    for (std::size_t i = 0; i < got.size(); ++i)
      ASSERT_LE(std::abs(got[i] - c.samples[i]), tolerance) << "sample " << i;
  }
}

TEST_F(PlayerTest, StopInTheMiddleReturnsAfterTheFinalCall) {
  CAudioPlayer player;
  ASSERT_EQ(player.StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(300, kPatience));
  player.StopPlayback();

  const auto calls = g_first.Calls();
  ExpectWellFormed(calls);
  EXPECT_LT(calls[calls.size() - 2].ms, 1500u);
  EXPECT_FALSE(g_first.WaitForCallBeyond(calls.size(), kQuietSpell))
      << "a call came after the stop returned";

  // The same player plays again after a stop.
  g_first.Clear();
  ASSERT_EQ(player.StartPlayback(Fixture("tone-11k-mono.wav").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  ExpectWellFormed(g_first.Calls());
}

TEST_F(PlayerTest, SecondStartWhilePlayingIsRefusedAndTheFirstGoesOn) {
  CAudioPlayer player;
  ASSERT_EQ(player.StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(200, kPatience));
  EXPECT_EQ(player.StartPlayback(Fixture("tone-11k-mono.wav").c_str(), SecondProgress), 0);

  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  const auto calls = g_first.Calls();
  ExpectWellFormed(calls);
  // Still the first file: it went on toward its own 2 s (the last report comes up to two
  // quarter-second passes before the end), well past the 1 s of the second.
  EXPECT_GE(calls[calls.size() - 2].ms, 1500u);
  EXPECT_TRUE(g_second.Calls().empty());
}

TEST_F(PlayerTest, UnplayableFileGivesOnlyTheFinalCall) {
  std::ofstream(env_.Path("empty.mp3")).close();
  // A FIFO would hold the play thread in open(), and every stop after it, for ever.
  ASSERT_EQ(mkfifo(env_.Path("pipe.mp3").c_str(), 0600), 0);
  const std::string files[] = {env_.Path("missing.mp3"), env_.Path("empty.mp3"),
                               env_.Path("pipe.mp3"), Fixture("not-audio.txt"), ""};
  CAudioPlayer player;
  for (const auto& file : files) {
    g_first.Clear();
    ASSERT_EQ(player.StartPlayback(file.c_str(), FirstProgress), 1) << file;
    ASSERT_TRUE(g_first.WaitForEnd(kPatience)) << file;
    player.StopPlayback();
    EXPECT_EQ(g_first.Calls(), (std::vector<Call>{{0, 100}})) << file;
  }
  // A null path is a name that cannot be played either.
  g_first.Clear();
  ASSERT_EQ(player.StartPlayback(nullptr, FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
}

// How often a channel of 16-bit frames crosses zero upwards per second of `rate`.
double ToneHz(const std::vector<uint8_t>& bytes, size_t first, size_t count, unsigned channels,
              unsigned rate) {
  auto sample = [&](size_t frame) {
    int16_t v;
    std::memcpy(&v, &bytes[(first + frame) * channels * 2], 2);
    return v;
  };
  int crossings = 0;
  for (size_t i = 1; i < count; ++i) crossings += sample(i - 1) < 0 && sample(i) >= 0;
  return crossings * static_cast<double>(rate) / static_cast<double>(count);
}

// Joined MP3 files whose parts differ in rate and channel count play whole, each part
// at its own speed (its tone keeps its pitch), with time and percent over the whole file.
TEST_F(PlayerTest, JoinedMpegPartsInOtherFormatsPlayAtTheirOwnSpeed) {
  struct Case {
    const char* first;
    const char* second;
    unsigned rate, channels;  // what the device gets: the first part's format
    double firstHz, secondHz;
  };
  const Case cases[] = {
      {"tone-44k-stereo.mp3", "tone-32k-mono.mp3", 44100, 2, 440, 660},
      {"tone-32k-mono.mp3", "tone-44k-stereo.mp3", 32000, 1, 660, 440},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string joined = env_.Path("joined.mp3");
    {
      std::ofstream out(joined, std::ios::binary);
      out << std::ifstream(Fixture(c.first), std::ios::binary).rdbuf()
          << std::ifstream(Fixture(c.second), std::ios::binary).rdbuf();
    }
    std::filesystem::remove(sink_);
    g_first.Clear();
    CAudioPlayer player;
    const auto start = Clock::now();
    ASSERT_EQ(player.StartPlayback(joined.c_str(), FirstProgress), 1);
    ASSERT_TRUE(g_first.WaitForEnd(kPatience));
    const auto took = Clock::now() - start;
    const auto calls = g_first.Calls();
    ExpectWellFormed(calls);
    // 2 s and 1.5 s (with each part's encoder delay and padding): reported and paced
    // over the whole file.
    EXPECT_GE(calls[calls.size() - 2].ms, 3000u);
    EXPECT_GE(calls[calls.size() - 2].value, 80);
    EXPECT_GE(took, 3500ms * 8 / 10);
    const auto played = phonora_test::ReadFileBytes(sink_);
    const size_t frames = played.size() / (2 * c.channels);
    EXPECT_NEAR(static_cast<double>(frames) / c.rate, 3.6, 0.15);
    // A stretch inside each part.
    const size_t half = c.rate / 2;
    EXPECT_NEAR(ToneHz(played, c.rate / 4, half, c.channels, c.rate), c.firstHz, 15);
    EXPECT_NEAR(ToneHz(played, frames - c.rate / 4 - half, half, c.channels, c.rate), c.secondHz,
                15);
  }
}

// A device that fails mid-file: the playback ends, and says why before its final call.
TEST_F(PlayerTest, DeviceFailureEndsThePlaybackAndSaysSo) {
  // The device fails after a quarter of a second of the 2 s file.
  InstallDefault({.failAfterFrames = 11025});
  CAudioPlayer player;
  const auto start = Clock::now();
  ASSERT_EQ(player.StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  EXPECT_LT(Clock::now() - start, 1500ms);
  auto calls = g_first.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], (Call{0, PN_E_DEVICE_FAILED}));
  calls.erase(calls.end() - 2);
  ExpectWellFormed(calls);
}

// No output device: the playback ends at once and says why before its final call,
// which alone would read as a finished playback.
TEST_F(PlayerTest, NoDeviceEndsThePlaybackAtOnceAndSaysSo) {
  env_.Install({});  // no "default" at all
  CAudioPlayer player;
  ASSERT_EQ(player.StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  player.StopPlayback();
  EXPECT_EQ(g_first.Calls(), (std::vector<Call>{{0, PN_E_NO_OUTPUT_DEVICE}, {0, 100}}));
}

// Windows Media names never reach the MPEG decoder; a dot in a folder name is no extension.
TEST_F(PlayerTest, ReaderChoosesDecodersByTheFileName) {
  struct NameCase {
    const char* name;
    phonora::media::StreamTime duration;
  };
  const NameCase cases[] = {
      {"song.mp3", 20'000'000},
      {"song.WMA", 0},
      {"show.asf", 0},
      {"music.wma/track", 20'000'000},
  };
  std::filesystem::create_directories(env_.Path("music.wma"));
  for (const auto& c : cases) {
    const std::string path = env_.Path(c.name);
    std::filesystem::copy_file(Fixture("tone-44k-stereo.mp3"), path);
    CMediaStreamReader reader(path);
    ASSERT_EQ(reader.OpenStream(CMediaStreamReader::kOpenRun), 1) << c.name;
    EXPECT_EQ(reader.Duration(), c.duration) << c.name;
  }
}

std::atomic<CAudioPlayer*> g_stopFromCallback{nullptr};
int StopFromCallback(unsigned int ms, long value) {
  FirstProgress(ms, value);
  CAudioPlayer* player = g_stopFromCallback.load();
  if (ms >= 300 && player) {
    player->StopPlayback();  // returns at once: the thread is this one
    g_stopFromCallback = nullptr;
  }
  return 0;
}

// The host stops from its own callback: no deadlock, the playback ends with its final
// call, and the player plays again.
TEST_F(PlayerTest, StopFromTheCallbackEndsThePlayback) {
  CAudioPlayer player;
  g_stopFromCallback = &player;
  ASSERT_EQ(player.StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), StopFromCallback), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  const auto calls = g_first.Calls();
  ExpectWellFormed(calls);
  EXPECT_LT(calls[calls.size() - 2].ms, 1500u);
  g_first.Clear();
  ASSERT_EQ(player.StartPlayback(Fixture("tone-11k-mono.wav").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  ExpectWellFormed(g_first.Calls());
}

TEST_F(PlayerTest, StopWithoutPlaybackReturnsAtOnce) {
  CAudioPlayer player;
  player.StopPlayback();
  player.StopPlayback();
  EXPECT_TRUE(g_first.Calls().empty());
}

TEST_F(PlayerTest, DestroyingAPlayingPlayerStopsItFirst) {
  auto player = std::make_unique<CAudioPlayer>();
  ASSERT_EQ(player->StartPlayback(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(100, kPatience));
  player.reset();
  const auto calls = g_first.Calls();
  ExpectWellFormed(calls);
  EXPECT_FALSE(g_first.WaitForCallBeyond(calls.size(), kQuietSpell));
}

}  // namespace
