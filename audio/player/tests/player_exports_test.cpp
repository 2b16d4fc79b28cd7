// Playback through the exports of libPhonora.so, as a host calls them.
#include <gtest/gtest.h>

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
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(g_first.Calls().size(), calls.size());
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

}  // namespace
