/*
 * Keeps the real socket calls in a constant table plus a mutable copy that ActiveSystemCalls
 * returns, so tests can patch entries and restore them from RealSystemCalls.
 */
#include "system_calls.h"

#include <unistd.h>

namespace ul::net {

namespace {

int CloseDescriptor(int fd) { return ::close(fd); }

constexpr SystemCalls kReal{&::socket, &::connect, &::bind, &::listen,       &::accept4,
                            &::send,   &::recv,    &::poll, &CloseDescriptor};

SystemCalls g_active = kReal;

}  // namespace

SystemCalls& ActiveSystemCalls() { return g_active; }
const SystemCalls& RealSystemCalls() { return kReal; }

}  // namespace ul::net
