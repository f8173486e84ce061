// Windows profile (INI) files: the kit's settings files and those of programs it works with.
//
// Usage:
//   using namespace kv::platform;
//   // One value at a time, as GetPrivateProfileString / WritePrivateProfileString do it:
//   std::string image = GetProfileString(file, "CONFIG", "VirtualCardPath", "");
//   unsigned card = GetProfileInt(file, "CONFIG", "RealCard", 0);
//   if (!WriteProfileString(file, "CONFIG", "RealCard", "1", &error)) report(error);
//
//   // Several reads, or several changes written at once:
//   std::optional<IniFile> ini = LoadIniFile(file, &error);   // a missing file is empty
//   for (const std::string& key : ini->Keys("C51")) ...
//   UpdateIniFile(file, IniContent::Shared, [](IniFile& ini) { return ini.DeleteKey("C51", "TDRV3"); }, &error);
//
// Format, as Windows reads it: "[Section]" opens a section; "key=value" gives a value; lines
// whose first non-blank character is ';' or '#' are comments. Names are trimmed of blanks
// and tabs and compare without regard to the case of ASCII letters; values are trimmed.
// Lines before the first section header belong to the section named "" (a key=value file
// without sections). Lines end in CRLF or LF. A section or key given twice counts the first
// time, as the first of them is the one that is read and changed.
//
// Rewriting keeps every other byte as it was: other sections and keys, comments, blank
// lines, line ends, lines that are not understood. A changed value keeps its line's key
// spelling and spacing; a new key goes after the last key of its section, a new section
// at the end of the file, with the file's own line end (LF for a new file). Texts are
// bytes: GBK (or UTF-8) text passes through unchanged. Files are written through
// platform/atomic_file.h, so a failed save leaves the old file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::platform {

class IniFile {
 public:
  IniFile() = default;
  // Parses `text`; any text is accepted.
  explicit IniFile(std::string_view text);

  // The file's bytes.
  std::string Text() const;

  // Names of the "[...]" sections in file order, each once, as first written.
  std::vector<std::string> Sections() const;
  bool HasSection(std::string_view section) const;
  // Keys of the section in file order, each once, as first written.
  std::vector<std::string> Keys(std::string_view section) const;
  // The same keys, each with the value Value() gives for it.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // The value as written (trimmed), or nothing when the section or key is missing.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // GetPrivateProfileString: the value with one pair of enclosing double or single quotes
  // removed, or `fallback` when the section or key is missing.
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A value as GetString gives it: one pair of enclosing double or single quotes removed.
  static std::string Unquoted(std::string_view value);
  // GetPrivateProfileInt: the decimal number at the start of the value (0 when there is
  // none or it is negative, saturated at the largest unsigned), or `fallback` when the
  // section or key is missing.
  unsigned GetInt(std::string_view section, std::string_view key, unsigned fallback) const;

  // WritePrivateProfileString: replaces the key's value, or adds the key (and the section).
  // False, changing nothing, for what the format cannot hold: a section name with ']', a
  // key that is empty or holds '=' or starts with '[', ';' or '#', a name with blanks at
  // either end, and any name or value with a line break or a NUL byte.
  bool SetString(std::string_view section, std::string_view key, std::string_view value);
  // Adds an empty section at the end when there is none of that name. False for a name the
  // format cannot hold (see SetString).
  bool AddSection(std::string_view section);
  // AddSection of each name in turn, in one pass over the file. False, adding none, when
  // one of the names cannot be held.
  bool AddSections(const std::vector<std::string_view>& sections);
  // Removes every line of the key. False when there is none.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes the section: its header and lines, every time it occurs. For "" only the lines
  // before the first header go. False when there is none.
  bool DeleteSection(std::string_view section);
  // Removes every section whose name `which` accepts, as DeleteSection does, in one pass
  // over the file. False when there is none.
  bool DeleteSections(const std::function<bool(std::string_view)>& which);

  // Every line, for readers that hold their file to a stricter form.
  enum class LineKind { Blank, Comment, Section, Entry, Other };
  struct Line {
    LineKind kind;
    size_t number;        // 1-based
    std::string text;     // trimmed, without the line end
    std::string section;  // the section it belongs to; a header's own name
    std::string key;      // Entry only
    std::string value;    // Entry only, as written
  };
  std::vector<Line> Lines() const;

  // Whether two section or key names are the same name, and the one spelling of a name
  // (ASCII letters in lower case) that such names share, for maps and sorting.
  static bool SameName(std::string_view a, std::string_view b);
  static std::string FoldName(std::string_view name);

 private:
  struct StoredLine {
    std::string text;  // without the line end
    std::string end;   // "\r\n", "\n", or "" for a last line without one
  };
  // A run of lines belonging to one section: the header (none for "") and what follows.
  struct Block {
    size_t header;  // index of the header line, or npos for the lines before any header
    size_t begin;   // first line after the header
    size_t end;     // one past the last line
  };

  std::vector<Block> BlocksOf(std::string_view section) const;
  std::optional<size_t> FindEntry(const Block& block, std::string_view key) const;
  std::string NewLineEnd() const;
  void Insert(size_t at, std::string text);

  std::vector<StoredLine> lines_;
};

// What an INI file holds, which decides how it is saved.
enum class IniContent {
  // The kit's own settings, which can hold PINs: written as secrets (a new file is 0600,
  // and no copy is ever readable by others on the way).
  Settings,
  // A file of another program that holds no secret (the Keil IDE's Tools.ini): saved as
  // an ordinary file, also another user's shared one, keeping owner, group and mode.
  Shared,
};

// The longest INI or settings file the kit reads, as an image is bounded by its card: the
// Keil IDE's Tools.ini and the kit's own settings are a few KiB. A longer one is refused
// with a message before it is read, never read whole or copied aside for a save.
inline constexpr uint64_t kLargestIniFile = uint64_t{1} << 20;

// The file's content, as ReadSettled (platform/atomic_file.h) reads it: where a save of it
// was interrupted half way, the old content its journal keeps; the file is never changed.
// A missing file is an empty one. Nothing, with `error`, when the file exists but cannot be
// read or is longer than kLargestIniFile.
std::optional<IniFile> LoadIniFile(const std::filesystem::path& file, std::string* error = nullptr);

// The text of an INI-format file of another program that the kit only reads (a desktop
// entry, the desktop's MIME defaults), bounded as above: nothing, with the reason in `why`
// when given, where it is missing, cannot be read or is longer than kLargestIniFile.
std::optional<std::string> ReadIniText(const std::filesystem::path& file, std::string* why = nullptr);

// Writes the whole file atomically as the kit's settings. A new file gets mode 0600; an
// existing one keeps its mode; a symbolic link is followed. The folder must exist.
bool SaveIniFile(const std::filesystem::path& file, const IniFile& ini, std::string* error = nullptr);

// Loads the file, lets `edit` change it and saves it when the text changed, under this
// writer's claim on it (platform/file_journal.h) so that concurrent editors in any process
// lose no change: a file ".<name>.<8 hex digits>.lck" beside it, removed afterwards, that
// counts only for those the kernel lets write the file. A change that would be refused (a
// file that cannot be read or written) is refused before the claim is made. A file reached
// under two names (a symbolic link) is claimed under the name the link leads to. Another
// writer's claim is waited for at most LockWaitLimit() (platform/file_lock.h); then the
// update gives up and says so. A change that would make the file longer than
// kLargestIniFile is refused before anything is written. When `edit` returns false nothing
// is written and the result is false.
bool UpdateIniFile(const std::filesystem::path& file, IniContent content, const std::function<bool(IniFile&)>& edit,
                   std::string* error = nullptr);

// An update saves into the file it read only: where another file has been put at its name
// since, nothing is written and the update says so.
//
// LoadIniFile and UpdateIniFile of the file `file.filename()` in the folder open as
// `folder`, for a caller that checked that folder and holds it open (settings_file.h):
// the file is read, its lock taken and its new content written in that very folder, even
// when another folder has taken the folder's name since. `file` names it in messages.
std::optional<IniFile> LoadIniFileIn(int folder, const std::filesystem::path& file, std::string* error = nullptr);
bool UpdateIniFileIn(int folder, const std::filesystem::path& file, IniContent content,
                     const std::function<bool(IniFile&)>& edit, std::string* error = nullptr);

// One read of the file: the value, or `fallback` when the file, section or key is missing
// or the file cannot be read.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view fallback);
unsigned GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       unsigned fallback);

// One change of the kit's settings file through UpdateIniFile: the value is replaced or added.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value, std::string* error = nullptr);

}  // namespace kv::platform
