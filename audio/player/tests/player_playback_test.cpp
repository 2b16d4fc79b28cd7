// The player against ALSA's "default" device, which the test configuration makes a paced
// virtual device: playing to the end, stopping, refusing a second start, unplayable files.
#include "player/audio_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace phonora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Fixture(const char* name) { return std::string(PLAYER_FIXTURES) + "/" + name; }

struct Call {
  unsigned int ms;
  long value;
  bool operator==(const Call&) const = default;
};

// What one callback received. The callback has no user pointer, so each log is a global
// behind its own function.
class CallLog {
 public:
  void Add(unsigned int ms, long value) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({ms, value});
      if (value == 100 && ms == 0) ++ends_;
    }
    changed_.notify_all();
  }
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Waits for the final (0, 100); false after `timeout`.
  bool WaitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return ends_ > 0; });
  }
  // Waits for a call at or past `ms`; false after `timeout` or at the end.
  bool WaitForPosition(unsigned int ms, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout,
                      [&] { return ends_ > 0 || (!calls_.empty() && calls_.back().ms >= ms); });
    return ends_ == 0 && !calls_.empty() && calls_.back().ms >= ms;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    ends_ = 0;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  int ends_ = 0;
};

CallLog g_first;
CallLog g_second;
int FirstProgress(unsigned int ms, long value) {
  g_first.Add(ms, value);
  return 0;
}
int SecondProgress(unsigned int ms, long value) {
  g_second.Add(ms, value);
  return 0;
}

// Far beyond any fixture's length: a test that waits this long has failed anyway.
constexpr auto kPatience = 15s;

// Checks the shape of one whole playback: positions never decrease, percents never fall
// and stay below 100, then exactly one (0, 100), last.
void ExpectWellFormed(const std::vector<Call>& calls) {
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (Call{0, 100}));
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_NE(calls[i], (Call{0, 100})) << "an end before the last call, at " << i;
    EXPECT_GE(calls[i].value, 0);
    EXPECT_LT(calls[i].value, 100);
    if (i > 0) {
      EXPECT_GE(calls[i].ms, calls[i - 1].ms) << "position fell at call " << i;
      EXPECT_GE(calls[i].value, calls[i - 1].value) << "percent fell at call " << i;
    }
  }
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first.Clear();
    g_second.Clear();
  }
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
    // Many reports over the playback, climbing close to the whole length.
    ASSERT_GE(calls.size(), 20u);
    const Call& last = calls[calls.size() - 2];
    EXPECT_GE(last.ms + 250, static_cast<unsigned>(track.length.count()));
    EXPECT_GE(last.value, 85);
    EXPECT_GT(last.value, calls.front().value);
    // Paced by the device: about the file's length, with room for a slow machine.
    EXPECT_GE(took, track.length * 8 / 10);
    EXPECT_LT(took, track.length + 5s);

    // The playback is over: a stop finds nothing to do and nothing more is reported.
    player.StopPlayback();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(g_first.Calls().size(), calls.size());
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
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(g_first.Calls().size(), calls.size()) << "a call after the stop returned";

  // The player can play again after a stop.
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
  // Still the first file: it went on to its own 2 s, past the 1 s of the second.
  EXPECT_GE(calls[calls.size() - 2].ms, 1750u);
  EXPECT_TRUE(g_second.Calls().empty());
}

TEST_F(PlayerTest, UnplayableFileGivesOnlyTheFinalCall) {
  const fs::path dir = fs::temp_directory_path() / ("player_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "empty.mp3").close();
  const std::string files[] = {(dir / "missing.mp3").string(), (dir / "empty.mp3").string(),
                               Fixture("not-audio.txt"), Fixture("tone-44k-stereo.mp3") + "x"};
  CAudioPlayer player;
  for (const auto& file : files) {
    g_first.Clear();
    ASSERT_EQ(player.StartPlayback(file.c_str(), FirstProgress), 1) << file;
    ASSERT_TRUE(g_first.WaitForEnd(kPatience)) << file;
    player.StopPlayback();
    EXPECT_EQ(g_first.Calls(), (std::vector<Call>{{0, 100}})) << file;
  }
  fs::remove_all(dir);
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
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(g_first.Calls().size(), calls.size());
}

}  // namespace
}  // namespace phonora
