// Windows profile files on disk: loading, atomic saving, locked updates and the one-call
// reads and writes.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "file_journal.h"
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
          " bytes such a file holds";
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

// The file `name` in `folder` (AT_FDCWD: the path `file`), read whole as ReadSettled
// reads it; `file` names it in messages, `identity` receives the file read.
std::optional<IniFile> Load(int folder, const char* name, const std::filesystem::path& file, std::string* error,
                            std::optional<FileIdentity>& identity) {
  std::string why;
  std::optional<std::string> text;
  const AtomicWriteResult read =
      ReadSettled(folder, file, [&] { text = ReadWholeFile(folder, name, why, identity); });
  if (!read) {
    SetError(error, read.Message(file));
    return std::nullopt;
  }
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
  // The read, the change and the save run under this writer's claim on the file, so that
  // the changes of its writers, in any process, follow one another and none is lost.
  save::Target target;
  save::Claim claim;
  UniqueFd writable;
  AtomicWriteResult claimed = save::Resolve(folder, file.filename().string(), file, target);
  struct stat info {};
  const bool exists = claimed && ::fstatat(target.folder.Get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(info.st_mode);
  if (claimed) claimed = claim.Take(target, exists ? &info : nullptr, true, writable);
  if (!claimed) {
    SetError(error, "cannot lock " + file.string() + ": " +
                        (claimed.reason.empty() ? std::string(std::strerror(claimed.error)) : claimed.reason));
    return false;
  }
  std::optional<FileIdentity> identity;
  std::optional<IniFile> ini = Load(folder, file.filename().c_str(), file, error, identity);
  if (!ini) return false;
  const std::string before = ini->Text();
  if (!edit(*ini)) return false;
  if (ini->Text() == before) return true;
  // Nothing is saved that the kit would refuse to read back.
  if (ini->Text().size() > kLargestIniFile) {
    SetError(error, "cannot write " + file.string() + ": the changed file would be " +
                        std::to_string(ini->Text().size()) + " bytes long, more than the " +
                        std::to_string(kLargestIniFile) + " bytes such a file holds; it is left as it is");
    return false;
  }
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
