// The registry stand-in: a key tree over a profile file, and the settings file.
#include "platform/registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "platform/hex_digits.h"
#include "platform/runtime_folders.h"
#include "platform/settings_file.h"

namespace kv::platform {
namespace {

constexpr std::string_view kHeader = "; KV520 settings: one section per registry key.\n";

std::string Fold(std::string_view s) { return IniFile::FoldName(s); }

// A quoted string; in a value name '=' is escaped too, since the first '=' of the line
// ends the name.
std::string Quote(std::string_view s, bool isName) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '=': out += isName ? "\\x3D" : "="; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

// The line key of a value name: @ for the default value.
std::string NameKey(std::string_view name) { return name.empty() ? std::string("@") : Quote(name, true); }

// The string a whole text holds in quotes; nothing when it is not exactly one quoted string.
std::optional<std::string> Unquote(std::string_view text) {
  if (text.size() < 2 || text.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return i + 1 == text.size() ? std::optional<std::string>(out) : std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x':
        // Only the escape a name needs, so that every name has one spelling.
        if (i + 2 >= text.size() || HexByte(text[i + 1], text[i + 2]) != '=') return std::nullopt;
        out += '=';
        i += 2;
        break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> NameOfKey(std::string_view lineKey) {
  if (lineKey == "@") return std::string();
  return Unquote(lineKey);
}

bool IsBelow(std::string_view path, std::string_view key) {
  return path.size() > key.size() && path[key.size()] == '\\' && IniFile::SameName(path.substr(0, key.size()), key);
}

// The parents that the keys of a file's section headers need and the file does not name,
// in the order CreateKey of each key in file order would add them. Each key's parents are
// walked only down to one whose own parents are known to exist, so the work grows with the
// file and the headers added; and it stops where those headers would take more than a
// whole settings file may: a key path of some KiB can have thousands of parents, each
// nearly as long. Then `tooLongAt` is the line of the key that passed the bound.
struct MissingParents {
  std::vector<std::string_view> keys;
  size_t tooLongAt = 0;
};

MissingParents FindMissingParents(const std::vector<IniFile::Line>& lines) {
  MissingParents out;
  std::unordered_set<std::string> named;  // folded, as every set here
  for (const IniFile::Line& line : lines)
    if (line.kind == IniFile::LineKind::Section) named.insert(Fold(line.section));
  std::unordered_set<std::string> complete;  // keys whose parents all exist
  uint64_t size = 0;
  for (const IniFile::Line& line : lines) {
    if (line.kind != IniFile::LineKind::Section) continue;
    const std::string_view key = line.section;
    const size_t first = out.keys.size();
    for (size_t end = key.rfind('\\'); end != std::string_view::npos; end = key.rfind('\\', end - 1)) {
      const std::string_view parent = key.substr(0, end);
      std::string folded = Fold(parent);
      if (complete.contains(folded)) break;
      if (!named.contains(folded)) {
        out.keys.push_back(parent);
        size += parent.size() + 3;  // "[", "]" and a line end at the least
        if (size > kLargestIniFile) {
          out.tooLongAt = line.number;
          return out;
        }
      }
      complete.insert(std::move(folded));
    }
    std::reverse(out.keys.begin() + static_cast<std::ptrdiff_t>(first), out.keys.end());  // parents first
    complete.insert(Fold(key));
  }
  return out;
}

// Sorts by the names' folded spelling, each name folded once rather than at each comparison.
template <typename T, typename NameOf>
void SortByFoldedName(std::vector<T>& items, NameOf nameOf) {
  std::vector<std::pair<std::string, T>> keyed;
  keyed.reserve(items.size());
  for (T& item : items) {
    std::string folded = Fold(nameOf(item));
    keyed.emplace_back(std::move(folded), std::move(item));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
}

void SortByFoldedName(std::vector<std::string>& names) {
  SortByFoldedName(names, [](const std::string& name) -> const std::string& { return name; });
}

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

}  // namespace

RegistryTree::RegistryTree() : ini_(kHeader) {}

bool RegistryTree::IsValidKey(std::string_view key) {
  if (key.empty() || key.front() == '\\' || key.back() == '\\') return false;
  if (key.front() == ' ' || key.back() == ' ') return false;
  char previous = 0;
  for (char c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ']') return false;
    // A blank before a backslash would end a parent's path, which a section header cannot
    // hold: every parent of a valid key is a valid key.
    if (c == '\\' && (previous == '\\' || previous == ' ')) return false;
    previous = c;
  }
  return true;
}

bool RegistryTree::HasKey(std::string_view key) const { return IsValidKey(key) && ini_.HasSection(key); }

bool RegistryTree::CreateKey(std::string_view key) {
  if (!IsValidKey(key)) return false;
  // The key and every parent: each prefix that ends before a backslash.
  std::vector<std::string_view> keys;
  for (size_t end = key.find('\\'); end != std::string_view::npos; end = key.find('\\', end + 1))
    keys.push_back(key.substr(0, end));
  keys.push_back(key);
  return ini_.AddSections(keys);
}

bool RegistryTree::DeleteKey(std::string_view key) {
  if (!HasKey(key)) return false;
  return ini_.DeleteSections(
      [&](std::string_view section) { return IniFile::SameName(section, key) || IsBelow(section, key); });
}

std::optional<std::string> RegistryTree::GetValue(std::string_view key, std::string_view name) const {
  if (!HasKey(key)) return std::nullopt;
  const std::optional<std::string> quoted = ini_.Value(key, NameKey(name));
  return quoted ? Unquote(*quoted) : std::nullopt;
}

bool RegistryTree::SetValue(std::string_view key, std::string_view name, std::string_view value) {
  if (!IsValidKey(key) || name.find('\0') != std::string_view::npos || value.find('\0') != std::string_view::npos)
    return false;
  return CreateKey(key) && ini_.SetString(key, NameKey(name), Quote(value, false));
}

bool RegistryTree::DeleteValue(std::string_view key, std::string_view name) {
  return HasKey(key) && ini_.DeleteKey(key, NameKey(name));
}

std::vector<std::string> RegistryTree::SubKeys(std::string_view key) const {
  std::vector<std::string> out;
  for (const std::string& section : ini_.Sections()) {
    if (!IsBelow(section, key)) continue;
    std::string_view rest = std::string_view(section).substr(key.size() + 1);
    if (rest.find('\\') == std::string_view::npos) out.emplace_back(rest);
  }
  SortByFoldedName(out);
  return out;
}

std::vector<std::pair<std::string, std::string>> RegistryTree::Values(std::string_view key) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!HasKey(key)) return out;
  for (const auto& [lineKey, quoted] : ini_.Entries(key)) {
    // Only a name's own spelling (NameKey) is what GetValue reads: another spelling of the
    // same name (a raw CR for \r, "" for @) is not listed beside it.
    std::optional<std::string> name = NameOfKey(lineKey);
    if (!name || !IniFile::SameName(lineKey, NameKey(*name))) continue;
    if (std::optional<std::string> data = Unquote(quoted)) out.emplace_back(std::move(*name), std::move(*data));
  }
  SortByFoldedName(out, [](const auto& value) -> const std::string& { return value.first; });
  return out;
}

std::vector<std::string> RegistryTree::Keys() const {
  std::vector<std::string> out = ini_.Sections();
  SortByFoldedName(out);
  return out;
}

std::string RegistryTree::ToIni() const { return ini_.Text(); }

std::optional<RegistryTree> RegistryTree::FromIni(std::string_view text, std::string* error) {
  RegistryTree tree{IniFile(text)};
  const std::vector<IniFile::Line> lines = tree.ini_.Lines();
  for (const IniFile::Line& line : lines) {
    const char* why = nullptr;
    switch (line.kind) {
      case IniFile::LineKind::Blank:
      case IniFile::LineKind::Comment: break;
      case IniFile::LineKind::Section:
        if (line.text.back() != ']') why = "a section header must end with ']'";
        else if (!IsValidKey(line.section)) why = "invalid key path";
        break;
      case IniFile::LineKind::Other:
        why = line.text.front() == '[' ? "a section header must end with ']'"
              : line.section.empty()   ? "a value outside any section"
                                       : "'=' expected after the value name";
        break;
      case IniFile::LineKind::Entry:
        if (line.section.empty()) why = "a value outside any section";
        else if (!NameOfKey(line.key)) why = "a value name must be @ or a quoted string";
        else if (!Unquote(line.value)) why = "a value must be a quoted string";
        break;
    }
    if (why != nullptr) {
      SetError(error, "line " + std::to_string(line.number) + ": " + why);
      return std::nullopt;
    }
  }
  // A key's parents exist even when the file names only the key.
  const MissingParents parents = FindMissingParents(lines);
  if (parents.tooLongAt != 0) {
    SetError(error, "line " + std::to_string(parents.tooLongAt) +
                        ": the parents of this key, which the file does not name, would take more than the " +
                        std::to_string(kLargestIniFile) + " bytes a settings file holds");
    return std::nullopt;
  }
  tree.ini_.AddSections(parents.keys);
  return tree;
}

std::filesystem::path RegistryFilePath() {
  // A file the user names is where his settings are; its folder is checked all the same
  // (LoadRegistry, UpdateRegistry): naming a place does not make other users' files his.
  if (const char* file = std::getenv("KV_REGISTRY_FILE"); file != nullptr && *file != '\0') return file;
  return ConfigDir() / "registry.ini";
}

bool LoadRegistry(const std::filesystem::path& file, RegistryTree& tree, std::string* error) {
  std::string why;
  const std::optional<IniFile> ini = LoadSettingsFile(file, &why);
  if (!ini) {
    SetError(error, "cannot read the settings file " + file.string() + ": " + why);
    return false;
  }
  const std::string text = ini->Text();
  if (text.empty()) {  // a missing file
    tree = RegistryTree();
    return true;
  }
  auto parsed = RegistryTree::FromIni(text, &why);
  if (!parsed) {
    SetError(error, "settings file " + file.string() + ", " + why);
    return false;
  }
  tree = std::move(*parsed);
  return true;
}

bool SaveRegistry(const std::filesystem::path& file, const RegistryTree& tree, std::string* error) {
  return SaveSettingsFile(file, IniFile(tree.ToIni()), error);
}

bool UpdateRegistry(const std::filesystem::path& file, const std::function<bool(RegistryTree&)>& edit,
                    std::string* error) {
  return UpdateSettingsFile(
      file,
      [&](IniFile& ini) {
        RegistryTree tree;
        if (!ini.Text().empty()) {
          std::string why;
          std::optional<RegistryTree> parsed = RegistryTree::FromIni(ini.Text(), &why);
          if (!parsed) {
            SetError(error, "settings file " + file.string() + ", " + why);
            return false;
          }
          tree = std::move(*parsed);
        }
        if (!edit(tree)) return false;
        ini = IniFile(tree.ToIni());
        return true;
      },
      error);
}

}  // namespace kv::platform
