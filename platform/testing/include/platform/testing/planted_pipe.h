// A colleague's trap for a victim's output: a FIFO of the colleague's in a sticky folder,
// links the colleague put there (to the FIFO, to a descriptor of whoever opens them), and
// the victim's own link to the FIFO; for tests of programs that write an output the victim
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
  // Makes `sticky` (01777) with the colleague's FIFO in it, the colleague's links `links`
  // (name, what it points to; "FIFO" stands for the FIFO's path) and the victim's link
  // "mine.bin" to the FIFO, and opens the FIFO for reading. Throws when any of it fails.
  PlantedPipe(const std::filesystem::path& sticky, const std::vector<std::pair<std::string, std::string>>& links);

  // The victim's own link to the FIFO.
  std::filesystem::path Mine() const { return sticky_ / "mine.bin"; }
  // What has been written into the FIFO since the last call.
  std::string Drained() const;

 private:
  std::filesystem::path sticky_;
  UniqueFd reader_;
};

}  // namespace kv::platform::testing
