// Waits and drains on file descriptors, shared by the backends whose reports travel
// over a descriptor (hidraw nodes and emulated-token sockets).
#pragma once

#include <chrono>

#include "platform/hid.h"

namespace kv::platform::detail {

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT) or the limit passes.
// A hang-up or error without pending input is Failed.
HidIo WaitForFd(int fd, short events, std::chrono::steady_clock::time_point deadline);

// Reads and drops every message waiting on `fd`, without waiting. False when the
// descriptor has failed or reached its end.
bool DrainFd(int fd);

}  // namespace kv::platform::detail
