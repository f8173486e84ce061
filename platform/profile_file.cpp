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
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "save_target.h"

namespace kv::platform {
namespace {

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// The bytes of the file `name` in `folder` (AT_FDCWD: a path), and in `identity` the file
// read; an empty text (and no identity) for a missing file; nothing, with the reason in
// `why`, when it cannot be read or is longer than kLargestIniFile.
std::optional<std::string> ReadWholeFile(int folder, const char* name, std::string& why,
                                         std::optional<FileIdentity>& identity) {
  identity.reset();
  const RegularFile file = OpenRegularFile(folder, name);
  if (!file) {
    if (file.error == ENOENT) return std::string();
    why = file.reason;
    return std::nullopt;
  }
  const auto tooLong = [&why](uint64_t length) {
    why = "it is " + std::to_string(length) + " bytes long, more than the " + std::to_string(kLargestIniFile) +
          " bytes such a file holds; it is left as it is";
    return std::nullopt;
  };
  if (static_cast<uint64_t>(file.info.st_size) > kLargestIniFile)
    return tooLong(static_cast<uint64_t>(file.info.st_size));
  identity = IdentityOf(file.fd.Get());
  std::string text;
  if (const int error = ReadToEnd(file.fd.Get(), kLargestIniFile, text)) {
    why = std::strerror(error);
    return std::nullopt;
  }
  // Grown while it is read.
  if (text.size() > kLargestIniFile) return tooLong(text.size());
  return text;
}

// The file `name` in `folder` (AT_FDCWD: the path `file`), after an interrupted save of it
// has been rolled back; `file` names it in messages, `identity` receives the file read.
std::optional<IniFile> Load(int folder, const char* name, const std::filesystem::path& file, std::string* error,
                            std::optional<FileIdentity>& identity) {
  const AtomicWriteResult recovered =
      folder == AT_FDCWD ? RecoverInterruptedRewrite(file) : RecoverInterruptedRewriteAt(folder, file);
  if (!recovered) {
    SetError(error, recovered.Message(file));
    return std::nullopt;
  }
  std::string why;
  const std::optional<std::string> text = ReadWholeFile(folder, name, why, identity);
  if (!text) {
    SetError(error, "cannot read " + file.string() + ": " + why);
    return std::nullopt;
  }
  return IniFile(*text);
}

std::optional<IniFile> Load(int folder, const char* name, const std::filesystem::path& file, std::string* error) {
  std::optional<FileIdentity> identity;
  return Load(folder, name, file, error, identity);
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

// The lock file's bits and group: usable by those who may write the file (by its own
// bits, or for a file not made yet the bits it will get) and by no one else, since whoever
// holds the lock stops every update; and of the file's group.
struct LockBits {
  mode_t mode;
  gid_t group;
};
LockBits LockBitsOf(int folder, const std::string& name, IniContent content) {
  struct stat file {};
  if (::fstatat(folder, name.c_str(), &file, 0) == 0)
    return {save::UsableByWritersOnly(file.st_mode) | 0600, file.st_gid};
  struct stat place {};
  const gid_t group = ::fstat(folder, &place) == 0 && (place.st_mode & S_ISGID) != 0 ? place.st_gid : ::getegid();
  if (content == IniContent::Settings) return {0600, group};
  return {save::UsableByWritersOnly(0666 & ~save::CurrentUmask()) | 0600, group};
}

bool Saved(const AtomicWriteResult& result, const std::filesystem::path& file, std::string* error) {
  if (!result) SetError(error, result.Message(file));
  return static_cast<bool>(result);
}

}  // namespace

std::optional<IniFile> LoadIniFile(const std::filesystem::path& file, std::string* error) {
  return Load(AT_FDCWD, file.c_str(), file, error);
}

std::optional<IniFile> LoadIniFileIn(int folder, const std::filesystem::path& file, std::string* error) {
  // A path ending in a separator names a folder.
  if (!file.has_filename()) {
    SetError(error, "cannot read " + file.string() + ": " + std::strerror(EISDIR));
    return std::nullopt;
  }
  return Load(folder, file.filename().c_str(), file, error);
}

std::optional<std::string> ReadIniText(const std::filesystem::path& file, std::string* why) {
  std::string reason;
  std::optional<FileIdentity> identity;
  std::optional<std::string> text = ReadWholeFile(AT_FDCWD, file.c_str(), reason, identity);
  if (text && !identity) reason = std::strerror(ENOENT);  // a missing file reads as empty there
  if (!text || !identity) {
    SetError(why, "cannot read " + file.string() + ": " + reason);
    return std::nullopt;
  }
  return text;
}

bool SaveIniFile(const std::filesystem::path& file, const IniFile& ini, std::string* error) {
  // The kit's settings hold PINs: no copy of their content is ever readable by others.
  return Saved(WriteSecretFileAtomically(file, ini.Text()), file, error);
}

bool UpdateIniFile(const std::filesystem::path& file, IniContent content, const std::function<bool(IniFile&)>& edit,
                   std::string* error) {
  // The folder is walked as a save walks it: a link on the way that another user could
  // have put there is not followed.
  UniqueFd folder;
  if (const AtomicWriteResult opened = save::OpenFolder(AT_FDCWD, save::FolderOf(file), folder); !opened) {
    const std::string why = opened.reason.empty() ? std::strerror(opened.error) : opened.reason;
    SetError(error, "cannot lock " + file.string() + ": " + why);
    return false;
  }
  return UpdateIniFileIn(folder.Get(), file, content, edit, error);
}

bool UpdateIniFileIn(int folder, const std::filesystem::path& file, IniContent content,
                     const std::function<bool(IniFile&)>& edit, std::string* error) {
  if (!file.has_filename()) return static_cast<bool>(LoadIniFileIn(folder, file, error));
  const std::string name = file.filename().string();
  const std::string lockName = LockFileBeside(name);
  const LockBits bits = LockBitsOf(folder, name, content);
  std::string why;
  const auto lock = FileLock::AcquireShared(folder, lockName, bits.mode, bits.group,
                                            (file.parent_path() / lockName).string(), &why);
  if (!lock) {
    SetError(error, "cannot lock " + file.string() + ": " + why);
    return false;
  }
  std::optional<FileIdentity> identity;
  std::optional<IniFile> ini = Load(folder, file.filename().c_str(), file, error, identity);
  if (!ini) return false;
  const std::string before = ini->Text();
  if (!edit(*ini)) return false;
  if (ini->Text() == before) return true;
  // Back into the file that was read, and only into it.
  SaveOptions options;
  options.readFrom = identity;
  options.largestOldContent = kLargestIniFile;
  if (content == IniContent::Settings) {
    options.content = SavedContent::Secret;
    options.newFileMode = 0600;
  }
  return Saved(SaveFileAt(folder, file, ini->Text(), options), file, error);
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
      file, IniContent::Settings,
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
