// A colleague's FIFO and links in a sticky folder, and the victim's own FIFO there.
#include "platform/testing/planted_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/testing/other_users.h"

namespace kv::platform::testing {

// The sticky folder is made open to every user (01777). As the colleague, a FIFO is made at
// Theirs() and each link in `links` is made in that folder. Then, as the victim, its own FIFO is
// made at Mine(). Both FIFOs are then held open for reading, and any failure throws.
PlantedPipe::PlantedPipe(const std::filesystem::path& sticky,
                         const std::vector<std::pair<std::string, std::string>>& links)
    : sticky_(sticky) {
  const std::filesystem::path fifo = Theirs();
  std::filesystem::create_directory(sticky);
  if (::chmod(sticky.c_str(), 01777) != 0) throw std::runtime_error("cannot open " + sticky.string() + " to all");
  const int planted = AsColleague([&] {
    // mkfifo's mode is cut by the umask, so chmod sets 0622 exactly and lets every user write into
    // the colleague's FIFO.
    if (::mkfifo(fifo.c_str(), 0622) != 0 || ::chmod(fifo.c_str(), 0622) != 0) return 1;
    for (const auto& [name, target] : links) {
      // The target "FIFO" stands for the colleague's FIFO path; any other target is linked as
      // given.
      const std::string to = target == "FIFO" ? fifo.string() : target;
      if (::symlink(to.c_str(), (sticky / name).c_str()) != 0) return 1;
    }
    return 0;
  });
  if (planted != 0) throw std::runtime_error("the colleague's FIFO and links were not made in " + sticky.string());
  if (AsVictim([&] { return ::mkfifo(Mine().c_str(), 0600); }) != 0)
    throw std::runtime_error("the victim's FIFO was not made");
  // Opening with O_NONBLOCK returns at once without a writer; the reader it keeps lets a writer's
  // open succeed without waiting.
  theirs_.Reset(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  mine_.Reset(::open(Mine().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!theirs_ || !mine_) throw std::runtime_error("cannot read the FIFOs in " + sticky.string());
}

// Reads until read returns 0 (no writer left) or -1 (such as EAGAIN with nothing waiting on the
// non-blocking descriptor), and returns all the bytes it got; it is empty when nothing was
// written.
std::string PlantedPipe::Drain(int fd) {
  std::string got;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  return got;
}

}  // namespace kv::platform::testing
