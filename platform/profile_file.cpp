// Windows profile files on disk: loading, atomic saving, locked updates and the one-call
// reads and writes.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/named_mutex.h"
#include "platform/unique_fd.h"

namespace kv::platform {
namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// The bytes of the file `name` in `folder` (AT_FDCWD: a path); an empty text for a missing
// file; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(int folder, const char* name, int& error) {
  UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    error = errno;
    if (error == ENOENT) return std::string();
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

std::optional<IniFile> Parsed(const std::optional<std::string>& text, const std::filesystem::path& file, int reason,
                              std::string* error) {
  if (!text) {
    SetError(error, "cannot read " + file.string() + ": " + std::strerror(reason));
    return std::nullopt;
  }
  return IniFile(*text);
}

// The lock file of the file `name`: ".<name>.lock" beside it, so that every process that
// writes the file finds the same lock, whatever its runtime folder. A name too long for
// that gets the named mutex's short form of it.
std::string LockFileBeside(const std::string& name) {
  constexpr size_t kLongestName = 255;
  std::string lock = ".";
  lock.append(name).append(".lock");
  if (lock.size() > kLongestName) lock.replace(1, std::string::npos, LockFileName(name));
  return lock;
}

// Settings files hold PINs (KV520.ini, kv520_32.ini, tokenforge.ini), so they are written
// as secrets: no copy of their content is ever readable by others on the way. Answers
// whether `result` is a success, telling `error` why not.
bool Saved(const AtomicWriteResult& result, const std::filesystem::path& file, std::string* error) {
  if (!result) SetError(error, result.Message(file));
  return static_cast<bool>(result);
}

}  // namespace

std::optional<IniFile> LoadIniFile(const std::filesystem::path& file, std::string* error) {
  int reason = 0;
  return Parsed(ReadWholeFile(AT_FDCWD, file.c_str(), reason), file, reason, error);
}

std::optional<IniFile> LoadIniFileIn(int folder, const std::filesystem::path& file, std::string* error) {
  int reason = EISDIR;  // a path ending in a separator names a folder
  if (!file.has_filename()) return Parsed(std::nullopt, file, reason, error);
  return Parsed(ReadWholeFile(folder, file.filename().c_str(), reason), file, reason, error);
}

bool SaveIniFile(const std::filesystem::path& file, const IniFile& ini, std::string* error) {
  return Saved(WriteSecretFileAtomically(file, ini.Text()), file, error);
}

bool UpdateIniFile(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                   std::string* error) {
  const std::filesystem::path folderPath = file.has_parent_path() ? file.parent_path() : ".";
  const UniqueFd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    SetError(error, "cannot lock " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  return UpdateIniFileIn(folder.Get(), file, edit, error);
}

bool UpdateIniFileIn(int folder, const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                     std::string* error) {
  if (!file.has_filename()) return static_cast<bool>(LoadIniFileIn(folder, file, error));
  const std::string lockName = LockFileBeside(file.filename().string());
  int failure = 0;
  const auto lock = FileLock::Acquire(folder, lockName, FileLock::Wait::UntilFree, &failure);
  if (!lock) {
    SetError(error, "cannot lock " + file.string() + " (lock file " + lockName + " beside it): " +
                        std::strerror(failure));
    return false;
  }
  std::optional<IniFile> ini = LoadIniFileIn(folder, file, error);
  if (!ini) return false;
  const std::string before = ini->Text();
  if (!edit(*ini)) return false;
  return ini->Text() == before || Saved(WriteSecretFileAtomicallyAt(folder, file, ini->Text()), file, error);
}

std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view fallback) {
  const std::optional<IniFile> ini = LoadIniFile(file);
  return ini ? ini->GetString(section, key, fallback) : std::string(fallback);
}

unsigned GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       unsigned fallback) {
  const std::optional<IniFile> ini = LoadIniFile(file);
  return ini ? ini->GetInt(section, key, fallback) : fallback;
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error) {
  return UpdateIniFile(
      file,
      [&](IniFile& ini) {
        if (ini.SetString(section, key, value)) return true;
        std::string message = "[";
        message.append(section).append("] ").append(key).append(": a settings file cannot hold this name or value");
        SetError(error, std::move(message));
        return false;
      },
      error);
}

}  // namespace kv::platform
