// Windows profile files in memory: parsing into lines, reading and editing them in place.
#include "platform/ini_file.h"

#include <algorithm>
#include <climits>

namespace kv::platform {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

struct Parsed {
  IniFile::LineKind kind = IniFile::LineKind::Other;
  std::string_view text;
  std::string_view name;   // a section header's name
  std::string_view key;    // an entry's key
  std::string_view value;  // an entry's value
  size_t valueAt = 0;      // where an entry's value starts in the raw line
};

Parsed Classify(std::string_view raw) {
  Parsed p;
  p.text = Trim(raw);
  const std::string_view t = p.text;
  if (t.empty()) {
    p.kind = IniFile::LineKind::Blank;
  } else if (t.front() == ';' || t.front() == '#') {
    p.kind = IniFile::LineKind::Comment;
  } else if (t.front() == '[') {
    // The last ']' closes the name: a GBK character's second byte can be a ']'.
    const size_t close = t.rfind(']');
    if (close != 0 && close != std::string_view::npos) {
      p.kind = IniFile::LineKind::Section;
      p.name = Trim(t.substr(1, close - 1));
    }
  } else if (const size_t equals = raw.find('='); equals != std::string_view::npos) {
    // '=' (0x3D) is never the second byte of a GBK character.
    p.key = Trim(raw.substr(0, equals));
    if (!p.key.empty()) {
      p.kind = IniFile::LineKind::Entry;
      p.valueAt = raw.find_first_not_of(" \t", equals + 1);
      if (p.valueAt == std::string_view::npos) p.valueAt = raw.size();
      p.value = Trim(raw.substr(equals + 1));
    }
  }
  return p;
}

bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool IsStorableName(std::string_view name) {
  return !HasLineBreakOrNul(name) && Trim(name).size() == name.size();
}

bool IsStorableKey(std::string_view key) {
  return !key.empty() && IsStorableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
         key.front() != ';' && key.front() != '#';
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IniFile::SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string IniFile::FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      lines_.push_back({std::string(text), ""});
      break;
    }
    const bool crlf = newline > 0 && text[newline - 1] == '\r';
    lines_.push_back({std::string(text.substr(0, crlf ? newline - 1 : newline)), crlf ? "\r\n" : "\n"});
    text.remove_prefix(newline + 1);
  }
}

std::string IniFile::Text() const {
  std::string out;
  for (const StoredLine& line : lines_) out += line.text + line.end;
  return out;
}

std::vector<IniFile::Line> IniFile::Lines() const {
  std::vector<Line> out;
  std::string_view section;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Parsed p = Classify(lines_[i].text);
    if (p.kind == LineKind::Section) section = p.name;
    out.push_back({p.kind, i + 1, std::string(p.text), std::string(section), std::string(p.key), std::string(p.value)});
  }
  return out;
}

std::vector<IniFile::Block> IniFile::BlocksOf(std::string_view section) const {
  std::vector<Block> out;
  Block current{kNone, 0, 0};
  bool matches = section.empty();
  for (size_t i = 0; i <= lines_.size(); ++i) {
    const Parsed p = i < lines_.size() ? Classify(lines_[i].text) : Parsed{};
    if (i < lines_.size() && p.kind != LineKind::Section) continue;
    current.end = i;
    if (matches && (current.header != kNone || current.begin < current.end)) out.push_back(current);
    if (i < lines_.size()) {
      current = {i, i + 1, 0};
      matches = SameName(p.name, section);
    }
  }
  return out;
}

std::optional<size_t> IniFile::FindEntry(const Block& block, std::string_view key) const {
  for (size_t i = block.begin; i < block.end; ++i) {
    const Parsed p = Classify(lines_[i].text);
    if (p.kind == LineKind::Entry && SameName(p.key, key)) return i;
  }
  return std::nullopt;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  for (const Line& line : Lines()) {
    if (line.kind != LineKind::Section) continue;
    if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return SameName(s, line.section); }))
      out.emplace_back(line.section);
  }
  return out;
}

bool IniFile::HasSection(std::string_view section) const { return !BlocksOf(section).empty(); }

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> out;
  const std::vector<Block> blocks = BlocksOf(section);
  if (blocks.empty()) return out;
  for (size_t i = blocks.front().begin; i < blocks.front().end; ++i) {
    const Parsed p = Classify(lines_[i].text);
    if (p.kind != LineKind::Entry) continue;
    if (std::none_of(out.begin(), out.end(), [&](const std::string& k) { return SameName(k, p.key); }))
      out.emplace_back(p.key);
  }
  return out;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::vector<Block> blocks = BlocksOf(section);
  if (blocks.empty()) return std::nullopt;
  const std::optional<size_t> line = FindEntry(blocks.front(), key);
  if (!line) return std::nullopt;
  return std::string(Classify(lines_[*line].text).value);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const std::optional<std::string> value = Value(section, key);
  if (!value) return std::string(fallback);
  const std::string& v = *value;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

unsigned IniFile::GetInt(std::string_view section, std::string_view key, unsigned fallback) const {
  const std::optional<std::string> value = Value(section, key);
  if (!value) return fallback;
  unsigned long long n = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') break;
    n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(c - '0'), UINT_MAX);
  }
  return static_cast<unsigned>(n);
}

std::string IniFile::NewLineEnd() const {
  for (const StoredLine& line : lines_)
    if (!line.end.empty()) return line.end;
  return "\n";
}

void IniFile::Insert(size_t at, std::string text) {
  const std::string end = NewLineEnd();
  if (at > 0 && lines_[at - 1].end.empty()) {
    // A last line ending in a lone CR keeps it as its own byte: a plain LF after it would
    // read back as a CRLF line end and take the CR from the line's value.
    lines_[at - 1].end = lines_[at - 1].text.ends_with('\r') ? "\r\n" : end;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), StoredLine{std::move(text), end});
}

bool IniFile::AddSection(std::string_view section) {
  if (!IsStorableName(section)) return false;
  if (section.empty() || HasSection(section)) return true;
  if (!lines_.empty() && Classify(lines_.back().text).kind != LineKind::Blank) Insert(lines_.size(), "");
  std::string header = "[";
  header.append(section).append("]");
  Insert(lines_.size(), std::move(header));
  return true;
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (!IsStorableName(section) || !IsStorableKey(key) || HasLineBreakOrNul(value)) return false;
  std::vector<Block> blocks = BlocksOf(section);
  if (blocks.empty()) {
    AddSection(section);
    blocks = BlocksOf(section);
  }
  const Block block = blocks.empty() ? Block{kNone, 0, 0} : blocks.front();  // "" without lines yet
  if (const std::optional<size_t> line = FindEntry(block, key)) {
    std::string& text = lines_[*line].text;
    text = text.substr(0, Classify(text).valueAt) + std::string(value);
    return true;
  }
  size_t at = block.begin;
  for (size_t i = block.begin; i < block.end; ++i)
    if (Classify(lines_[i].text).kind == LineKind::Entry) at = i + 1;
  Insert(at, std::string(key) + "=" + std::string(value));
  return true;
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
  std::vector<size_t> doomed;
  for (const Block& block : BlocksOf(section))
    for (size_t i = block.begin; i < block.end; ++i) {
      const Parsed p = Classify(lines_[i].text);
      if (p.kind == LineKind::Entry && SameName(p.key, key)) doomed.push_back(i);
    }
  for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*i));
  return !doomed.empty();
}

bool IniFile::DeleteSection(std::string_view section) {
  const std::vector<Block> blocks = BlocksOf(section);
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
    const size_t first = b->header == kNone ? b->begin : b->header;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(b->end));
  }
  return !blocks.empty();
}

}  // namespace kv::platform
