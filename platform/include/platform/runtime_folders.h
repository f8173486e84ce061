// The kit's per-user folders: where emulated tokens put their sockets, where they keep
// their state, where device lock files live and where settings files are. Each has an
// environment variable that overrides it, so that tests and parallel setups use folders of
// their own. And the checks that no other user controls such a folder.
#pragma once

#include <filesystem>
#include <string>

namespace kv::platform {

// Environment variables that override the folders.
inline constexpr const char* kRuntimeDirVariable = "KV520_RUNTIME_DIR";
inline constexpr const char* kStateDirVariable = "KV520_STATE_DIR";
inline constexpr const char* kLockDirVariable = "KV520_LOCK_DIR";

// The user's home folder: $HOME when it is an absolute path, else the home the password
// database gives this user when it is a folder of his; else empty (never a shared folder).
std::filesystem::path HomeDir();

// Sockets of emulated tokens: $KV520_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kv520, else
// /tmp/kv520-<uid>.
std::filesystem::path RuntimeDir();

// State of emulated tokens: $KV520_STATE_DIR, else $XDG_STATE_HOME/kv520, else
// $HOME/.local/state/kv520 (or /tmp/kv520-<uid>/state without a home).
std::filesystem::path StateDir();

// Settings files of the kit: $XDG_CONFIG_HOME/kv520, else $HOME/.config/kv520, else
// .config/kv520 in the home folder the password database gives this user; only a user
// without any home gets /tmp/kv520-<uid>/config. Settings are read from there only when
// CheckConfigDir trusts the folder.
std::filesystem::path ConfigDir();

// Device lock files: $KV520_LOCK_DIR, else RuntimeDir()/locks.
std::filesystem::path LockDir();

// Makes `dir` ready to hold private files (sockets, locks, state): creates it and its
// missing parents owner-only (0700). A `dir` that already exists is used only when it is a
// real folder (not a symbolic link) owned by this user with no group or other permissions,
// and every existing parent belongs to this user or to root and, when others may write
// in it, has the sticky bit (as /tmp has). Another user could otherwise have made the
// folder first and hold or replace everything in it. Returns an empty text on success,
// else why the folder cannot be used.
std::string PreparePrivateDir(const std::filesystem::path& dir);

// PreparePrivateDir without the reason.
bool EnsurePrivateDir(const std::filesystem::path& dir);

// Whether the settings files in `dir` can be trusted. Where `dir` exists it must be a
// folder owned by this user in which no other user may write (a symbolic link to it must
// be this user's too), and every existing folder above it must belong to this user or to
// root and, when others may write in it, have the sticky bit. Another user could
// otherwise have made the folder first and put settings there that name files of his.
// A missing `dir` passes when its existing parents do (nothing can be read from it).
// Returns an empty text when the folder can be trusted, else why not.
std::string CheckConfigDir(const std::filesystem::path& dir);

// Makes `dir` ready to hold settings files: creates it and its missing parents owner-only
// (0700), then checks it as CheckConfigDir does. An empty text on success, else why the
// folder cannot be used.
std::string PrepareConfigDir(const std::filesystem::path& dir);

}  // namespace kv::platform
