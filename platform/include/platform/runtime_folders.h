// The kit's per-user folders: where emulated tokens put their sockets, where they keep
// their state, where device lock files live and where settings files are. Each has an environment variable that
// overrides it, so that tests and parallel setups use folders of their own.
#pragma once

#include <filesystem>

namespace kv::platform {

// Environment variables that override the folders.
inline constexpr const char* kRuntimeDirVariable = "KV520_RUNTIME_DIR";
inline constexpr const char* kStateDirVariable = "KV520_STATE_DIR";
inline constexpr const char* kLockDirVariable = "KV520_LOCK_DIR";

// Sockets of emulated tokens: $KV520_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kv520, else
// /tmp/kv520-<uid>.
std::filesystem::path RuntimeDir();

// State of emulated tokens: $KV520_STATE_DIR, else $XDG_STATE_HOME/kv520, else
// $HOME/.local/state/kv520 (or /tmp/kv520-<uid>/state without a home).
std::filesystem::path StateDir();

// Settings files of the kit: $XDG_CONFIG_HOME/kv520, else $HOME/.config/kv520 (or
// /tmp/kv520-<uid>/config without a home).
std::filesystem::path ConfigDir();

// Device lock files: $KV520_LOCK_DIR, else RuntimeDir()/locks.
std::filesystem::path LockDir();

// Creates `dir` and its missing parents, new folders readable by the owner only.
// Returns false (and leaves what exists) when that fails.
bool EnsurePrivateDir(const std::filesystem::path& dir);

}  // namespace kv::platform
