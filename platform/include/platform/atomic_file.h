// Replacing a file's whole content so that a crash, a full disk or any failed step leaves
// either the old file or the new one, never a mix: the bytes go to a temporary file in the
// target's folder, are flushed to disk and the temporary file is renamed over the target;
// then the folder is flushed so that the rename itself survives a crash.
//
// - A symbolic link is followed: the file it names is replaced and the link stays.
// - An existing target keeps its permission bits; a new one is created with `newFileMode`
//   less the umask.
// - A file that holds a secret (PINs, private keys) is written with WriteSecretFileAtomically:
//   its temporary file is created 0600 and never gains group or other bits while it holds
//   the content.
// - An existing target that is not a regular file, or that this process may not write, is
//   refused before anything is written.
// - Every write, flush and close is checked; after a failure no temporary file is left.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::platform {

struct AtomicWriteResult {
  enum class Failure {
    None,
    Open,   // the target (or a temporary file beside it) cannot be opened for writing
    Write,  // writing, flushing, closing or renaming failed
  };
  Failure failure = Failure::None;
  int error = 0;  // errno of the failed step

  explicit operator bool() const { return failure == Failure::None; }
  // "cannot open <path> for writing: <reason>" or "cannot write <path>: <reason>".
  std::string Message(const std::filesystem::path& path) const;
};

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode = 0666);

// Who may read a secret file once it is in place.
enum class SecretFileMode {
  // A new file is 0600 (less the umask); an existing target's bits come back to the new
  // content only after it has replaced the target, so the content never sits in a file
  // that others may read before the user's own choice of bits applies.
  KeepExisting,
  // 0600 (less the umask) whatever the target's bits were: a private key.
  OwnerOnly,
};

// As WriteFileAtomically, for content that others must not read on the way: the temporary
// file is created 0600 and keeps those bits through every write, flush and the rename.
AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode = SecretFileMode::KeepExisting);

// Removes the temporary files that replacements interrupted by a crash or a kill left in
// `folder` (".<name>.<8 hex digits>.tmp"); other files are left alone. For a program that
// owns the folder, at its start. Returns how many were removed.
int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

}  // namespace kv::platform
