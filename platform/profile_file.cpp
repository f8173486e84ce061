// Windows profile files on disk: loading, atomic saving, locked updates and the one-call
// reads and writes.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/named_mutex.h"
#include "platform/unique_fd.h"

namespace kv::platform {
namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// The file's bytes; an empty text for a missing file; nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, int& error) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

// One lock per file, whatever path names it, shared by every process of the user.
NamedMutex LockOf(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ignored);
  if (resolved.empty()) resolved = std::filesystem::absolute(file, ignored).lexically_normal();
  return NamedMutex("profile:" + resolved.string());
}

}  // namespace

std::optional<IniFile> LoadIniFile(const std::filesystem::path& file, std::string* error) {
  int reason = 0;
  const std::optional<std::string> text = ReadWholeFile(file, reason);
  if (!text) {
    SetError(error, "cannot read " + file.string() + ": " + std::strerror(reason));
    return std::nullopt;
  }
  return IniFile(*text);
}

bool SaveIniFile(const std::filesystem::path& file, const IniFile& ini, std::string* error) {
  // Settings files hold PINs (KV520.ini, kv520_32.ini, tokenforge.ini): no copy of their
  // content is ever readable by others on the way.
  const AtomicWriteResult result = WriteSecretFileAtomically(file, ini.Text());
  if (!result) SetError(error, result.Message(file));
  return static_cast<bool>(result);
}

bool UpdateIniFile(const std::filesystem::path& file, const std::function<bool(IniFile&)>& edit,
                   std::string* error) {
  const NamedMutex mutex = LockOf(file);
  const auto guard = mutex.Acquire();
  if (!guard) {
    SetError(error, "cannot lock " + file.string() + " (lock file " + mutex.LockFile().string() +
                        "): " + std::strerror(errno));
    return false;
  }
  std::optional<IniFile> ini = LoadIniFile(file, error);
  if (!ini) return false;
  const std::string before = ini->Text();
  if (!edit(*ini)) return false;
  return ini->Text() == before || SaveIniFile(file, *ini, error);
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
        SetError(error, "[" + std::string(section) + "] " + std::string(key) +
                            ": a settings file cannot hold this name or value");
        return false;
      },
      error);
}

}  // namespace kv::platform
