// The kit's per-user folders: where emulated tokens put their sockets, where they keep
// their state and where settings files are. The token folders have environment variables
// that override them, so that tests and parallel setups use folders of
// their own. And the checks that no other user controls such a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::platform {

// Environment variables that override the folders.
inline constexpr const char* kRuntimeDirVariable = "KV520_RUNTIME_DIR";
inline constexpr const char* kStateDirVariable = "KV520_STATE_DIR";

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

// The checks. Every folder on the way to a checked folder, existing or made now, must be
// a folder (or a symbolic link) of this user's or root's and, when others may write in it,
// have the sticky bit (as /tmp has): another user could otherwise rename the checked
// folder away and put one of his in its place. Symbolic links on the way are followed and
// their targets' folders checked the same way. The walk opens each folder relative to the
// one above it, so what is checked is what is used.

// A folder that passed its check, held open: files opened relative to `fd` are in the
// very folder that was checked, whatever happens to its path later.
struct CheckedFolder {
  UniqueFd fd;          // the folder; invalid when it does not exist (and was not made)
  std::string problem;  // why the folder cannot be used; empty when it can
  // The folders this call created, in the order it created them (outer before inner),
  // also when it then failed.
  std::vector<std::filesystem::path> made;
};

// Makes `dir` ready to hold private files (sockets, state): creates it and its
// missing parents owner-only (0700). A `dir` that already exists is used only when it is a
// real folder (not a symbolic link) owned by this user with no group or other permissions.
// Another user could otherwise have made the folder first and hold or replace everything
// in it. Returns the opened folder, or why it cannot be used.
CheckedFolder OpenPrivateDir(const std::filesystem::path& dir);

// OpenPrivateDir's checks without making anything: a missing `dir` (or one of its parents)
// passes with no descriptor, as the folder OpenPrivateDir would make.
CheckedFolder FindPrivateDir(const std::filesystem::path& dir);

// OpenPrivateDir's reason alone: an empty text on success.
std::string PreparePrivateDir(const std::filesystem::path& dir);

// PreparePrivateDir without the reason.
bool EnsurePrivateDir(const std::filesystem::path& dir);

// The settings folder `dir`, opened when it can be trusted: a folder owned by this user in
// which no other user may write (a symbolic link naming it must be this user's too), with
// every folder above it checked as above. Another user could otherwise have made the
// folder first and put settings there that name files of his. With `create` missing
// folders are made owner-only (0700) first; without, a missing `dir` passes with no
// descriptor (nothing can be read from it).
CheckedFolder OpenConfigDir(const std::filesystem::path& dir, bool create);

// OpenConfigDir's reason alone, without creating anything: an empty text when the folder
// can be trusted (or is missing and its existing parents can).
std::string CheckConfigDir(const std::filesystem::path& dir);

// OpenConfigDir's reason alone, creating what is missing.
std::string PrepareConfigDir(const std::filesystem::path& dir);

}  // namespace kv::platform
