// Playback through the exports of libPhonora.so, as a host calls them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "phonora.h"
#include "play_log.h"
#include "support/alsa_test_env.h"

using namespace player_test;
using namespace std::chrono_literals;

namespace {

class PlayerExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_first.Clear();
    g_second.Clear();
    env_.Install({{.name = "default", .description = "Default", .rates = {44100}}});
  }
  void TearDown() override { PN_UnInit(); }

  phonora_test::AlsaTestEnv env_;
};

TEST_F(PlayerExportsTest, UnInitWhilePlayingEndsCleanly) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(200, kPatience));
  PN_UnInit();
  const auto calls = g_first.Calls();
  ExpectWellFormed(calls);
  EXPECT_FALSE(g_first.WaitForCallBeyond(calls.size(), kQuietSpell));
}

TEST_F(PlayerExportsTest, SecondPlayIsRefusedThenStopPlayEndsTheFirst) {
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(100, kPatience));
  EXPECT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), SecondProgress), 0);
  PN_StopPlay(nullptr);
  ExpectWellFormed(g_first.Calls());
  EXPECT_TRUE(g_second.Calls().empty());
  // The player is gone; the next play makes a new one.
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), SecondProgress), 1);
  ASSERT_TRUE(g_second.WaitForPosition(100, kPatience));
  PN_StopPlay(nullptr);
  ExpectWellFormed(g_second.Calls());
}

int StopPlayFromCallback(unsigned int ms, long value) {
  FirstProgress(ms, value);
  if (ms >= 200 && value != 100) PN_StopPlay(nullptr);
  return 0;
}

// PN_StopPlay from the player's own callback returns at once instead of waiting for the
// thread it runs on; the next PN_PlayFile plays again.
TEST_F(PlayerExportsTest, StopPlayFromTheCallbackDoesNotDeadlock) {
  ASSERT_EQ(PN_Init(), 1);
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), StopPlayFromCallback), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  ExpectWellFormed(g_first.Calls());
  g_first.Clear();
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForPosition(100, kPatience));
  PN_StopPlay(nullptr);
  ExpectWellFormed(g_first.Calls());
}

// The callback and the host stop the playback at the same moment. The callback waits
// until the host is about to call, so that both calls overlap, on the callback's first
// report in some rounds and on its final (0, 100) in the others, which comes while the
// host waits for the play thread. Under ThreadSanitizer this shows any unguarded access
// to the global player.
std::atomic<bool> g_callbackReady{false};
std::atomic<bool> g_hostStopping{false};
std::atomic<bool> g_stopOnFinal{false};

int StopPlayRacingTheHost(unsigned int ms, long value) {
  FirstProgress(ms, value);
  const bool final = ms == 0 && value == 100;
  if (final != g_stopOnFinal.load()) return 0;
  g_callbackReady = true;
  // Bounded: a host that never comes leaves the test to fail on its own.
  const auto limit = std::chrono::steady_clock::now() + kPatience;
  while (!g_hostStopping.load() && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  PN_StopPlay(nullptr);
  return 0;
}

TEST_F(PlayerExportsTest, StopPlayFromTheCallbackAndTheHostAtOnce) {
  ASSERT_EQ(PN_Init(), 1);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    g_first.Clear();
    g_callbackReady = false;
    g_hostStopping = false;
    g_stopOnFinal = round % 2 == 1;
    ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), StopPlayRacingTheHost), 1);
    if (g_stopOnFinal) {
      ASSERT_TRUE(g_first.WaitForPosition(0, kPatience));
    } else {
      const auto limit = std::chrono::steady_clock::now() + kPatience;
      while (!g_callbackReady.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
      ASSERT_TRUE(g_callbackReady.load());
    }
    g_hostStopping = true;
    PN_StopPlay(nullptr);
    // The host's stop returns once the playback is over, whoever stopped it.
    const auto calls = g_first.Calls();
    ExpectWellFormed(calls);
    EXPECT_FALSE(g_first.WaitForCallBeyond(calls.size(), kQuietSpell));
  }
  // Playback goes on as usual afterwards (at a rate the device takes: at another one the
  // output device cannot be opened).
  g_first.Clear();
  ASSERT_EQ(PN_PlayFile(Fixture("tone-44k-stereo.mp3").c_str(), FirstProgress), 1);
  ASSERT_TRUE(g_first.WaitForEnd(kPatience));
  ExpectWellFormed(g_first.Calls());
}

}  // namespace
