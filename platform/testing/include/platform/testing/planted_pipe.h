// A colleague's trap for a victim's output: a FIFO of the colleague's in a sticky folder,
// links the colleague put there (to the FIFO, to a descriptor of whoever opens them), and
// the victim's own FIFO there; for tests of programs that write an output the victim
// names. Needs root (IsRoot()).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::platform::testing {

class PlantedPipe {
 public:
  // Makes `sticky` (01777) with the colleague's FIFO "their.fifo" in it, the colleague's
  // links `links` (name, what it points to; "FIFO" stands for the FIFO's path) and the
  // victim's FIFO "mine.bin", and opens both FIFOs for reading. Throws when any of it fails.
  PlantedPipe(const std::filesystem::path& sticky, const std::vector<std::pair<std::string, std::string>>& links);

  // The colleague's FIFO itself, and the victim's own.
  std::filesystem::path Theirs() const { return sticky_ / "their.fifo"; }
  std::filesystem::path Mine() const { return sticky_ / "mine.bin"; }
  // What has been written into the colleague's FIFO, or the victim's, since the last call.
  std::string Drained() const { return Drain(theirs_.Get()); }
  std::string DrainedMine() const { return Drain(mine_.Get()); }

 private:
  static std::string Drain(int fd);

  std::filesystem::path sticky_;
  UniqueFd theirs_;
  UniqueFd mine_;
};

}  // namespace kv::platform::testing
