// Event: a signalled/not-signalled flag that threads can wait on, one or two at a time.
//
// Contract:
// - Set, Reset, IsSet and the waits may be called from any thread, any number of times.
// - A manual-reset event stays set until Reset; an automatic-reset event is cleared by
//   the one wait that returns for it (several Sets before that wait count as one).
// - Set happens-before the wait that observes it (the kernel orders the eventfd).
// - WaitAny returns the index of the first set event in argument order, so when both
//   are set the first one is taken first.
// - A wait that the kernel cannot serve (poll fails for another reason than EINTR, or
//   reports POLLERR or POLLNVAL on a descriptor) fails instead of spinning; the caller
//   decides what a failed wait means. A signal only restarts the wait.
// - The Event must outlive every wait on it; share it (shared_ptr) when another
//   object signals it.
#pragma once

#include <chrono>
#include <memory>

namespace phonora {

class Event {
 public:
  enum class Reset { Manual, Automatic };

  // Returns null when the kernel refuses a descriptor.
  static std::shared_ptr<Event> Create(Reset mode);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // Blocks until set; false when the wait failed.
  [[nodiscard]] bool Wait();
  enum class Outcome { Set, TimedOut, Failed };
  // Blocks until set or until `limit` has passed.
  [[nodiscard]] Outcome WaitFor(std::chrono::milliseconds limit);
  // Blocks until a or b is set; returns 0 for a, 1 for b, -1 when the wait failed.
  [[nodiscard]] static int WaitAny(Event& a, Event& b);

  // Tests: an event over a descriptor of the caller's (taken over, closed at destruction).
  static std::shared_ptr<Event> AdoptForTesting(int fd, enum Reset mode);

 private:
  Event(int fd, enum Reset mode) : fd_(fd), mode_(mode) {}
  // Consumes the signal of an automatic event; false when another waiter took it.
  bool Take();

  const int fd_;
  const enum Reset mode_;
};

}  // namespace phonora
