// The named-mutex stand-in: a lock known by name to every thread and process of the
// user, held for a whole exchange with a device.
//
// A name maps to a lock file in LockDir(), taken as a FileLock for each acquisition, so
// acquisitions exclude each other whether they come from threads of one process or from
// different processes, and the kernel releases the lock of a holder that dies. The lock
// folder is a private folder (PreparePrivateDir) and the lock file is opened in the very
// folder that was checked.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace kv::platform {

class NamedMutex {
 public:
  // Holds the lock until destroyed.
  class Guard {
   public:
    explicit Guard(FileLock lock) : lock_(std::move(lock)) {}

    // A short note that a holder leaves in the lock file for the next holder, in this or
    // any other process (the device library marks an answer a token still owes). Read
    // gives the note (empty when there is none); Write replaces it, an empty note clears
    // it. Write returns false when the note could not be stored.
    std::string ReadNote() const;
    bool WriteNote(std::string_view note) const;

   private:
    FileLock lock_;
  };

  // The lock directory is read now; it is created on the first acquisition.
  explicit NamedMutex(std::string name);
  NamedMutex(std::string name, std::filesystem::path lockDir);

  const std::string& Name() const { return name_; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

  // Waits without a limit. Nothing when the lock folder cannot be used (PreparePrivateDir)
  // or the lock file cannot be created or locked, with the reason in `error`:
  // "cannot lock <name>: the lock folder cannot be used: <dir> belongs to another user".
  std::optional<Guard> Acquire(std::string* error = nullptr) const;
  // Takes the lock only when it is free; a lock held elsewhere gives "... is held".
  std::optional<Guard> TryAcquire(std::string* error = nullptr) const;

 private:
  std::optional<Guard> Lock(bool wait, std::string* error) const;

  std::string name_;
  std::filesystem::path lockFile_;
};

// The lock file name of a mutex name: the name with every character outside
// [A-Za-z0-9._-] replaced by '_', cut to 100 characters, then '-', 16 hexadecimal digits
// of a hash of the whole name, and ".lock". Distinct names give distinct files.
std::string LockFileName(const std::string& name);

}  // namespace kv::platform
