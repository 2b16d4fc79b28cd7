// Events: waits end on a Set, survive signals, and fail instead of spinning when the
// kernel cannot serve them.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/event.h"

using namespace phonora;

namespace {

std::atomic<int> g_signalsHandled{0};
void CountSignal(int) { ++g_signalsHandled; }

TEST(EventTest, WaitAnyTakesTheFirstSetEventAndConsumesAnAutomaticOne) {
  auto a = Event::Create(Event::Reset::Automatic);
  auto b = Event::Create(Event::Reset::Manual);
  ASSERT_TRUE(a && b);
  a->Set();
  b->Set();
  EXPECT_EQ(Event::WaitAny(*a, *b), 0);
  EXPECT_FALSE(a->IsSet());
  EXPECT_EQ(Event::WaitAny(*a, *b), 1);
  EXPECT_TRUE(b->IsSet());  // manual: stays set until Reset
}

// A signal that interrupts the poll only restarts the wait, which still ends on the Set.
TEST(EventTest, SignalDuringAWaitIsNotAFailure) {
  struct sigaction action {};
  action.sa_handler = CountSignal;  // no SA_RESTART: poll returns EINTR
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  auto event = Event::Create(Event::Reset::Automatic);
  auto other = Event::Create(Event::Reset::Manual);
  std::atomic<int> result{-2};
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    entered = true;
    result = Event::WaitAny(*other, *event);
  });
  while (!entered) std::this_thread::yield();
  g_signalsHandled = 0;
  for (int i = 1; i <= 20; ++i) {
    pthread_kill(waiter.native_handle(), SIGUSR1);
    // Each signal is handled before the next is sent, so none of them merge.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_signalsHandled < i && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    EXPECT_EQ(g_signalsHandled, i);
    if (g_signalsHandled < i) break;
  }
  EXPECT_EQ(result, -2);  // still waiting
  event->Set();
  waiter.join();
  EXPECT_EQ(result, 1);
  sigaction(SIGUSR1, &old, nullptr);
}

// A descriptor that is no longer open (POLLNVAL) fails the wait at once.
TEST(EventTest, BrokenDescriptorFailsTheWait) {
  auto fine = Event::Create(Event::Reset::Manual);
  ASSERT_TRUE(fine);
  // The number stays free while this test opens nothing else.
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(close(fd), 0);
  auto broken = Event::AdoptForTesting(fd, Event::Reset::Automatic);
  EXPECT_EQ(Event::WaitAny(*fine, *broken), -1);
  EXPECT_FALSE(broken->Wait());
}

}  // namespace
