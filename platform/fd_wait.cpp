// poll-based waits with a deadline, and draining of waiting input.
#include "fd_wait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kv::platform::detail {

HidIo WaitForFd(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // Rounded up, so a deadline 0.3 ms away polls for 1 ms instead of 0 and does not spin; capped
    // at 2^30 ms to fit poll's int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const int timeout = left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return HidIo::Failed;
    }
    if (n == 0) {
      // poll can return before the steady clock reaches the deadline; the loop then waits for the
      // rest.
      if (std::chrono::steady_clock::now() >= deadline) return HidIo::TimedOut;
      continue;
    }
    // A hang-up that still has input pending also sets POLLIN, and so counts as Ok.
    if (p.revents & events) return HidIo::Ok;
    return HidIo::Failed;  // POLLHUP, POLLERR or POLLNVAL with nothing to read
  }
}

bool DrainFd(int fd) {
  unsigned char scratch[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    // Ready without POLLIN means hang-up or error.
    if (!(p.revents & POLLIN)) return false;
    const ssize_t got = ::read(fd, scratch, sizeof scratch);
    // A read of 0 bytes is the descriptor's end.
    if (got == 0) return false;
    // EINTR and EAGAIN go back to poll, which decides whether anything is left.
    if (got < 0 && errno != EINTR && errno != EAGAIN) return false;
  }
}

}  // namespace kv::platform::detail
