// The named-mutex stand-in: a lock known by name to every thread and process of the
// user, held for a whole exchange with a device.
//
// A name maps to a lock file in LockDir(). The lock folder is checked (PreparePrivateDir)
// and the lock file opened and checked (a regular file of this user's, not a link, with no
// other name) once, when the mutex is made; the mutex keeps the descriptor. Each
// acquisition then takes an in-process mutex (the threads that share this object share
// the descriptor, and a file lock does not exclude them from each other), then the file
// lock (flock: other handles and other processes; the kernel releases the lock of a holder
// that dies), then checks that the lock file's path still names the locked file. When it
// does not (the file was removed or replaced), the lock excludes nobody who opens the
// path now: the folder and the file are checked and opened again and locked anew.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kv::platform {

class NamedMutex {
  struct State;

 public:
  // Holds the lock until destroyed.
  class Guard {
   public:
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

   private:
    friend class NamedMutex;
    Guard(std::shared_ptr<State> state, std::unique_lock<std::mutex> threads);

    std::shared_ptr<State> state_;
    std::unique_lock<std::mutex> threads_;
  };

  // Checks the lock folder and opens the lock file now (creating both as needed); a
  // problem found then is found again, and told, by the acquisitions.
  explicit NamedMutex(std::string name);
  NamedMutex(std::string name, const std::filesystem::path& lockDir);

  const std::string& Name() const { return name_; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

  // Waits without a limit. Nothing when the lock folder or the lock file cannot be used or
  // locked, with the reason in `error`, for example
  // "cannot lock <name>: the lock folder cannot be used: <dir> belongs to another user" or
  // "cannot lock <name> (lock file <file>): it is a folder, not a lock file".
  std::optional<Guard> Acquire(std::string* error = nullptr) const;
  // Takes the lock only when it is free; a lock held elsewhere gives "... it is held".
  std::optional<Guard> TryAcquire(std::string* error = nullptr) const;

 private:
  std::optional<Guard> Lock(bool wait, std::string* error) const;
  // Opens and checks the lock file into the state; the reason when it cannot be used.
  std::string Open() const;
  // "cannot lock <name> (lock file <file>): <reason>".
  std::string Refusal(const std::string& reason) const;

  std::string name_;
  std::filesystem::path lockFile_;  // absolute
  std::shared_ptr<State> state_;
};

// The lock file name of a mutex name: the name with every character outside
// [A-Za-z0-9._-] replaced by '_', cut to 100 characters, then '-', 16 hexadecimal digits
// of a hash of the whole name, and ".lock". Distinct names give distinct files.
std::string LockFileName(const std::string& name);

}  // namespace kv::platform
