// The current path text shared by all windows: the path of the image's current folder,
// "\" for the root, "\0001\0002" below it. SetCurrentPath is its only writer and tells the
// one listener (the main frame) after every write, before it returns.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kv::cardshelf {

void SetCurrentPath(std::string_view path);
std::string GetCurrentPath();

// The frame's WM_PATHCHANGED handler; empty (no listener) clears it.
void SetPathChangedListener(std::function<void(const std::string&)> listener);

}  // namespace kv::cardshelf
