// The one current path text and its listener.
#include "cardshelf/current_path.h"

namespace kv::cardshelf {
namespace {

// One process-wide state, built on first use by State().
struct CurrentPathState {
  std::string path;
  std::function<void(const std::string&)> listener;
};

CurrentPathState& State() {
  static CurrentPathState state;
  return state;
}

}  // namespace

void SetCurrentPath(std::string_view path) {
  CurrentPathState& state = State();
  state.path.assign(path);
  // The listener runs on every set, even when the text is unchanged, and gets the stored copy.
  if (state.listener) state.listener(state.path);
}

std::string GetCurrentPath() { return State().path; }

// Passing an empty function stops all further calls.
void SetPathChangedListener(std::function<void(const std::string&)> listener) {
  State().listener = std::move(listener);
}

}  // namespace kv::cardshelf
