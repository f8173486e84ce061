// The registry stand-in: the key tree, its INI text form and the settings file.
#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/runtime_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kv::platform {
namespace {

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Escape(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

// Reads a quoted string at `pos`, advancing past it.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return std::nullopt;
    switch (line[pos]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Holds an exclusive lock on a lock file while it lives.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

bool RegistryTree::IsValidKey(std::string_view key) {
  if (key.empty() || key.front() == '\\' || key.back() == '\\') return false;
  char previous = 0;
  for (char c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ']') return false;
    if (c == '\\' && previous == '\\') return false;
    previous = c;
  }
  return true;
}

bool RegistryTree::HasKey(std::string_view key) const { return keys_.count(Fold(key)) != 0; }

bool RegistryTree::CreateKey(std::string_view key) {
  if (!IsValidKey(key)) return false;
  // Every prefix that ends before a backslash is a parent.
  for (size_t end = key.find('\\'); ; end = key.find('\\', end + 1)) {
    std::string_view part = key.substr(0, end);
    auto [it, inserted] = keys_.try_emplace(Fold(part));
    if (inserted) it->second.path = std::string(part);
    if (end == std::string_view::npos) break;
  }
  return true;
}

bool RegistryTree::DeleteKey(std::string_view key) {
  const std::string folded = Fold(key);
  auto it = keys_.find(folded);
  if (it == keys_.end()) return false;
  const std::string prefix = folded + "\\";
  it = keys_.erase(it);
  while (it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys_.erase(it);
  return true;
}

std::optional<std::string> RegistryTree::GetValue(std::string_view key, std::string_view name) const {
  auto k = keys_.find(Fold(key));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.values.find(Fold(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second.data;
}

bool RegistryTree::SetValue(std::string_view key, std::string_view name, std::string_view value) {
  if (!CreateKey(key)) return false;
  auto& values = keys_[Fold(key)].values;
  auto [it, inserted] = values.try_emplace(Fold(name));
  if (inserted) it->second.name = std::string(name);
  it->second.data = std::string(value);
  return true;
}

bool RegistryTree::DeleteValue(std::string_view key, std::string_view name) {
  auto k = keys_.find(Fold(key));
  return k != keys_.end() && k->second.values.erase(Fold(name)) != 0;
}

std::vector<std::string> RegistryTree::SubKeys(std::string_view key) const {
  std::vector<std::string> out;
  const std::string prefix = Fold(key) + "\\";
  for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    std::string_view rest = std::string_view(it->second.path).substr(prefix.size());
    if (rest.find('\\') == std::string_view::npos) out.emplace_back(rest);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> RegistryTree::Values(std::string_view key) const {
  std::vector<std::pair<std::string, std::string>> out;
  auto k = keys_.find(Fold(key));
  if (k == keys_.end()) return out;
  for (const auto& [folded, value] : k->second.values) out.emplace_back(value.name, value.data);
  return out;
}

std::vector<std::string> RegistryTree::Keys() const {
  std::vector<std::string> out;
  for (const auto& [folded, key] : keys_) out.push_back(key.path);
  return out;
}

std::string RegistryTree::ToIni() const {
  std::string out = "; KV520 settings: one section per registry key.\n";
  for (const auto& [folded, key] : keys_) {
    out += "\n[" + key.path + "]\n";
    for (const auto& [vfolded, value] : key.values) {
      out += value.name.empty() ? std::string("@") : Escape(value.name);
      out += '=';
      out += Escape(value.data);
      out += '\n';
    }
  }
  return out;
}

std::optional<RegistryTree> RegistryTree::FromIni(std::string_view text, std::string* error) {
  RegistryTree tree;
  std::string section;
  size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    auto fail = [&](const char* why) {
      SetError(error, "line " + std::to_string(lineNo) + ": " + why);
      return std::nullopt;
    };
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section header must end with ']'");
      std::string_view key = line.substr(1, line.size() - 2);
      if (!tree.CreateKey(key)) return fail("invalid key path");
      section = std::string(key);
      continue;
    }
    if (section.empty()) return fail("a value outside any section");
    size_t pos = 0;
    std::string name;
    if (line.front() == '@') {
      pos = 1;
    } else {
      auto quoted = ReadQuoted(line, pos);
      if (!quoted) return fail("a value name must be quoted");
      name = std::move(*quoted);
    }
    auto skipBlanks = [&] {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    };
    skipBlanks();
    if (pos >= line.size() || line[pos] != '=') return fail("'=' expected after the value name");
    ++pos;
    skipBlanks();
    auto data = ReadQuoted(line, pos);
    if (!data) return fail("a value must be a quoted string");
    if (!Trim(line.substr(pos)).empty()) return fail("text after the value");
    tree.SetValue(section, name, *data);
  }
  return tree;
}

std::filesystem::path RegistryFilePath() {
  if (const char* file = std::getenv("KV_REGISTRY_FILE"); file != nullptr && *file != '\0') return file;
  return ConfigDir() / "registry.ini";
}

bool LoadRegistry(const std::filesystem::path& file, RegistryTree& tree, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
      tree = RegistryTree();
      return true;
    }
    SetError(error, "cannot read the settings file " + file.string());
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    SetError(error, "cannot read the settings file " + file.string());
    return false;
  }
  std::string why;
  auto parsed = RegistryTree::FromIni(text.str(), &why);
  if (!parsed) {
    SetError(error, "settings file " + file.string() + ", " + why);
    return false;
  }
  tree = std::move(*parsed);
  return true;
}

bool SaveRegistry(const std::filesystem::path& file, const RegistryTree& tree, std::string* error) {
  std::error_code ec;
  const std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    SetError(error, "cannot create the folder " + folder.string() + ": " + ec.message());
    return false;
  }
  if (!WriteFileAtomically(file, tree.ToIni(), 0600)) {
    SetError(error, "cannot write the settings file " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

bool UpdateRegistry(const std::filesystem::path& file, const std::function<bool(RegistryTree&)>& edit,
                    std::string* error) {
  std::error_code ec;
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  FileLock lock(file.string() + ".lock");
  if (!lock.Held()) {
    SetError(error, "cannot lock the settings file " + file.string() + ": " + std::strerror(errno));
    return false;
  }
  RegistryTree tree;
  if (!LoadRegistry(file, tree, error)) return false;
  if (!edit(tree)) return false;
  return SaveRegistry(file, tree, error);
}

}  // namespace kv::platform
