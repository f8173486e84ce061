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

// The refusal of a file of `length` bytes, longer than kLargestIniFile.
std::string TooLong(uint64_t length) {
  return "it is " + std::to_string(length) + " bytes long, more than the " + std::to_string(kLargestIniFile) +
         " bytes such a file holds";
}

// The file's settled content (platform/atomic_file.h), or nothing with the reason in
// `why` where it is longer than kLargestIniFile or cannot be read.
std::optional<std::string> ReadWhole(const SettledContent& content, std::string& why) {
  if (static_cast<uint64_t>(content.length) > kLargestIniFile) {
    why = TooLong(static_cast<uint64_t>(content.length));
    return std::nullopt;
  }
  std::string text(static_cast<size_t>(content.length), '\0');
  for (size_t at = 0; at < text.size();) {
    const ssize_t got = ::pread(content.fd, text.data() + at, text.size() - at, content.start + static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      why = got < 0 ? std::strerror(errno) : "it ended while it was read";
      return std::nullopt;
    }
    at += static_cast<size_t>(got);
  }
  return text;
}

// The file `name` in `folder` (AT_FDCWD: the path `file`), read whole as ReadSettled
// reads it; `file` names it in messages, `identity` receives the file read (none for a
// missing file, which reads as empty).
std::optional<IniFile> Load(int folder, const std::filesystem::path& file, std::string* error,
                            std::optional<FileIdentity>& identity) {
  std::string why;
  std::optional<std::string> text;
  const AtomicWriteResult read = ReadSettled(folder, file, [&](const SettledContent& content) {
    text = ReadWhole(content, why);
    identity = IdentityOf(content.file);
  });
  if (!read && read.failure == AtomicWriteResult::Failure::Open) {
    identity.reset();
    if (read.error == ENOENT) return IniFile();
    why = read.reason;
  } else if (!read) {
    SetError(error, read.Message(file));
    return std::nullopt;
  }
  if (!text) {
    SetError(error, "cannot read " + file.string() + ": " + why);
    return std::nullopt;
  }
  return IniFile(*text);
}

std::optional<IniFile> Load(int folder, const std::filesystem::path& file, std::string* error) {
  std::optional<FileIdentity> identity;
  return Load(folder, file, error, identity);
}

bool Saved(const AtomicWriteResult& result, const std::filesystem::path& file, std::string* error) {
  if (!result) SetError(error, result.Message(file));
  return static_cast<bool>(result);
}

}  // namespace

std::optional<IniFile> LoadIniFile(const std::filesystem::path& file, std::string* error) {
  return Load(AT_FDCWD, file, error);
}

std::optional<IniFile> LoadIniFileIn(int folder, const std::filesystem::path& file, std::string* error) {
  // A path ending in a separator names a folder.
  if (!file.has_filename()) {
    SetError(error, "cannot read " + file.string() + ": " + std::strerror(EISDIR));
    return std::nullopt;
  }
  return Load(folder, file, error);
}

std::optional<std::string> ReadIniText(const std::filesystem::path& file, std::string* why) {
  const RegularFile opened = OpenRegularFile(file);
  std::string reason = opened.reason, text;
  if (opened && static_cast<uint64_t>(opened.info.st_size) > kLargestIniFile) {
    reason = TooLong(static_cast<uint64_t>(opened.info.st_size));
  } else if (opened) {
    const int error = ReadToEnd(opened.fd.Get(), kLargestIniFile, text);
    if (error == 0 && text.size() <= kLargestIniFile) return text;
    reason = error != 0 ? std::strerror(error) : TooLong(text.size());  // grown while it is read
  }
  SetError(why, "cannot read " + file.string() + ": " + reason);
  return std::nullopt;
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
  SaveOptions options;
  options.largestOldContent = kLargestIniFile;
  if (content == IniContent::Settings) {
    options.content = SavedContent::Secret;
    options.newFileMode = 0600;
  }
  // The read, the change and the save run under this writer's claim on the file, so that
  // the changes of its writers, in any process, follow one another and none is lost. A
  // change that would be refused (a file that cannot be read, or written) is refused
  // before the claim.
  if (const RegularFile now = OpenRegularFile(folder, folder == AT_FDCWD ? file.c_str() : file.filename().c_str());
      (!now && now.error != ENOENT) || static_cast<uint64_t>(now.info.st_size) > kLargestIniFile) {
    SetError(error, "cannot read " + file.string() + ": " + (now ? TooLong(now.info.st_size) : now.reason));
    return false;
  }
  save::Plan plan;
  save::Claim claim;
  bool claiming = false;
  const AtomicWriteResult claimed = save::PlanAndClaim(folder, file, options, true, plan, claim, &claiming);
  if (!claimed) {
    const std::string why = claimed.reason.empty() ? std::string(std::strerror(claimed.error)) : claimed.reason;
    SetError(error, claiming ? "cannot lock " + file.string() + ": " + why : claimed.Message(file));
    return false;
  }
  std::optional<FileIdentity> identity;
  std::optional<IniFile> ini = Load(folder, file, error, identity);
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
  // Back into the file that was read, and only into it, under the same claim; a file not
  // made when it was read is made only where no other program (of another user, whose
  // claim on a file not made yet does not count) has made it since.
  options.readFrom = identity ? *identity : FileIdentity{};
  save::Plan save;
  AtomicWriteResult saved = save::PlanSave(folder, file, options, true, save);
  if (saved) saved = save::CarryOut(save, ini->Text(), options);
  return Saved(saved, file, error);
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
