// Events over eventfd, so that a thread can poll on two of them at once.
#include "platform/event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace phonora {

std::shared_ptr<Event> Event::Create(enum Reset mode) {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::shared_ptr<Event>(new Event(fd, mode));
}

Event::~Event() { close(fd_); }

void Event::Set() {
  std::uint64_t one = 1;
  // Cannot fail short of a counter overflow, which 2^64 - 2 Sets would take.
  while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Event::Reset() {
  std::uint64_t value;
  while (read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

bool Event::IsSet() const {
  pollfd p{fd_, POLLIN, 0};
  while (true) {
    int n = poll(&p, 1, 0);
    if (n >= 0) return n == 1;
    if (errno != EINTR) return false;
  }
}

bool Event::Take() {
  if (mode_ == Reset::Manual) return true;
  std::uint64_t value;
  while (true) {
    if (read(fd_, &value, sizeof value) == sizeof value) return true;
    if (errno != EINTR) return false;  // EAGAIN: another waiter was first
  }
}

std::shared_ptr<Event> Event::AdoptForTesting(int fd, enum Reset mode) {
  return std::shared_ptr<Event>(new Event(fd, mode));
}

namespace {

// Blocks until a descriptor is readable. Only EINTR is retried: any other failure, and
// a descriptor the kernel reports broken, would make the poll return at once for ever.
bool PollReadable(pollfd* fds, nfds_t count) {
  while (true) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    int n = poll(fds, count, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (nfds_t i = 0; i < count; ++i)
      if (fds[i].revents & (POLLERR | POLLNVAL)) return false;
    return true;
  }
}

}  // namespace

bool Event::Wait() {
  pollfd p{fd_, POLLIN, 0};
  while (true) {
    if (!PollReadable(&p, 1)) return false;
    // Another waiter may have taken an automatic event first: wait again.
    if ((p.revents & POLLIN) && Take()) return true;
  }
}

Event::Outcome Event::WaitFor(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd p{fd_, POLLIN, 0};
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    p.revents = 0;
    int n =
        poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) return Outcome::Failed;
    if (n == 0) return Outcome::TimedOut;
    if (Take()) return Outcome::Set;
  }
}

int Event::WaitAny(Event& a, Event& b) {
  pollfd p[2] = {{a.fd_, POLLIN, 0}, {b.fd_, POLLIN, 0}};
  while (true) {
    if (!PollReadable(p, 2)) return -1;
    if ((p[0].revents & POLLIN) && a.Take()) return 0;
    if ((p[1].revents & POLLIN) && b.Take()) return 1;
  }
}

}  // namespace phonora
