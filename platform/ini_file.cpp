// Windows profile files in memory: parsing into lines, reading and editing them in place.
#include "platform/ini_file.h"

#include <algorithm>
#include <climits>
#include <unordered_set>

namespace kv::platform {
namespace {

// Keeps a profile file as stored lines, each holding its text and its own line end, so Text()
// returns the parsed input byte for byte until an edit. No parse is cached: every query
// reclassifies the raw lines through Classify, so edits only have to change lines_. BlocksOf cuts
// the lines at section headers into blocks. Reads use a section's first block and the first
// matching entry in it, while DeleteKey and DeleteSections remove every occurrence. Insert gives a
// new line the file's usual line end and terminates an unterminated last line first.
constexpr size_t kNone = static_cast<size_t>(-1);

// Only spaces and tabs count as blanks, so " a b\t" gives "a b"; an all-blank text gives an empty
// view.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The views point into the raw text given to Classify and are valid only while that string is
// unchanged.
struct Parsed {
  IniFile::LineKind kind = IniFile::LineKind::Other;
  std::string_view text;
  std::string_view name;   // a section header's name
  std::string_view key;    // an entry's key
  std::string_view value;  // an entry's value
  // SetString keeps the raw bytes before this offset, so "key = old" becomes "key = new" with its
  // spacing; without a value it is the line's length.
  size_t valueAt = 0;      // where an entry's value starts in the raw line
};

// Comments win over '=' and sections, and the header name runs to the last ']', so "[a]b]" names
// "a]b". A '[' line without ']', or an "=x" line with an empty key, stays Other.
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

// A section header's name; nothing for any other line. Most lines are entries: looking at
// their first character first keeps a search for sections from parsing them whole.
std::optional<std::string_view> HeaderName(std::string_view raw) {
  const size_t first = raw.find_first_not_of(" \t");
  if (first == std::string_view::npos || raw[first] != '[') return std::nullopt;
  const Parsed p = Classify(raw);
  if (p.kind != IniFile::LineKind::Section) return std::nullopt;
  return p.name;
}

// The explicit length of 3 makes the NUL one of the searched bytes; a plain "\r\n\0" literal would
// end before it.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

// A name with blanks at its ends would be trimmed when read back and could not be found under the
// spelling it was stored with.
bool IsStorableName(std::string_view name) {
  return !HasLineBreakOrNul(name) && Trim(name).size() == name.size();
}

// Such a key would read back as another line kind: '[' as a header, ';' or '#' as a comment, and
// '=' would split it at the wrong place.
bool IsStorableKey(std::string_view key) {
  return !key.empty() && IsStorableName(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
         key.front() != ';' && key.front() != '#';
}

// Only 'A' to 'Z' change; every other byte, those of 0x80 and above included, is compared as it
// stands.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Lengths must match first, so "Ab" equals "aB" but "a" differs from "a ".
bool IniFile::SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string IniFile::FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// A CR directly before '\n' becomes part of the "\r\n" end, while a CR elsewhere stays in the
// text. A final line without '\n' gets an empty end. For example "a\r\nb" gives {"a","\r\n"} and
// {"b",""}; "x\n" gives one line, and "" gives none.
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

// Numbers start at 1, and each line carries the section of the last header above it, "" before any
// header.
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

// A block is {header index, first line, end}, with header kNone for the lines before any header,
// which count as section "" only when there are some; "[]" headers also match "". For
// "x=1","[S]","k=v","[s]", BlocksOf("S") gives {1,2,3} and {3,4,4}.
std::vector<IniFile::Block> IniFile::BlocksOf(std::string_view section) const {
  std::vector<Block> out;
  Block current{kNone, 0, 0};
  bool matches = section.empty();
  for (size_t i = 0; i <= lines_.size(); ++i) {
    const bool last = i == lines_.size();
    const std::optional<std::string_view> name = last ? std::nullopt : HeaderName(lines_[i].text);
    if (!last && !name) continue;
    current.end = i;
    if (matches && (current.header != kNone || current.begin < current.end)) out.push_back(current);
    if (!last) {
      current = {i, i + 1, 0};
      matches = SameName(*name, section);
    }
  }
  return out;
}

// The first matching key in the block wins, as in Value and Entries.
std::optional<size_t> IniFile::FindEntry(const Block& block, std::string_view key) const {
  for (size_t i = block.begin; i < block.end; ++i) {
    const Parsed p = Classify(lines_[i].text);
    if (p.kind == LineKind::Entry && SameName(p.key, key)) return i;
  }
  return std::nullopt;
}

// Each folded name is listed once, spelt as at its first header.
std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;  // the folded names listed so far: one lookup a section
  for (const StoredLine& line : lines_) {
    const std::optional<std::string_view> name = HeaderName(line.text);
    if (name && seen.insert(FoldName(*name)).second) out.emplace_back(*name);
  }
  return out;
}

bool IniFile::HasSection(std::string_view section) const { return !BlocksOf(section).empty(); }

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  std::vector<std::string> out;
  for (auto& [key, value] : Entries(section)) out.push_back(std::move(key));
  return out;
}

// Only the first block is read, and a key repeated there keeps its first value, so every pair
// agrees with Value.
std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const std::vector<Block> blocks = BlocksOf(section);
  if (blocks.empty()) return out;
  std::unordered_set<std::string> seen;
  for (size_t i = blocks.front().begin; i < blocks.front().end; ++i) {
    const Parsed p = Classify(lines_[i].text);
    if (p.kind == LineKind::Entry && seen.insert(FoldName(p.key)).second) out.emplace_back(p.key, p.value);
  }
  return out;
}

// The value is returned raw, quotes included; GetString strips them.
std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const std::vector<Block> blocks = BlocksOf(section);
  if (blocks.empty()) return std::nullopt;
  const std::optional<size_t> line = FindEntry(blocks.front(), key);
  if (!line) return std::nullopt;
  return std::string(Classify(lines_[*line].text).value);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const std::optional<std::string> value = Value(section, key);
  return value ? Unquoted(*value) : std::string(fallback);
}

// Both ends must carry the same quote: "'a'" gives a, while "\"a'" and a lone quote stay as they
// are.
std::string IniFile::Unquoted(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

// Only the leading digits count: "12ab" gives 12, "-5" and "" give 0 rather than the fallback.
// Clamping at each step keeps n below UINT_MAX * 10 + 9, well within unsigned long long.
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

// The first terminated line decides, so a CRLF file keeps getting CRLF lines; a file with no
// terminated line gets "\n".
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

bool IniFile::AddSection(std::string_view section) { return AddSections({section}); }

// One unstorable name refuses the whole list before anything changes. Empty names and names
// already present, or repeated in the list, are skipped by folded comparison, and a blank line
// separates each new header from non-blank text above it.
bool IniFile::AddSections(const std::vector<std::string_view>& sections) {
  if (!std::all_of(sections.begin(), sections.end(), IsStorableName)) return false;
  std::unordered_set<std::string> present;
  for (const StoredLine& line : lines_)
    if (const std::optional<std::string_view> name = HeaderName(line.text)) present.insert(FoldName(*name));
  for (std::string_view section : sections) {
    if (section.empty() || !present.insert(FoldName(section)).second) continue;
    if (!lines_.empty() && Classify(lines_.back().text).kind != LineKind::Blank) Insert(lines_.size(), "");
    std::string header = "[";
    header.append(section).append("]");
    Insert(lines_.size(), std::move(header));
  }
  return true;
}

// An existing entry keeps its key spelling and spacing and only its value is replaced.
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
  // A new entry goes after the block's last entry, or directly after the header when there is
  // none, so trailing comments and blanks stay below it.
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
  // Erasing from the back keeps the indexes still to be erased valid.
  for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*i));
  return !doomed.empty();
}

bool IniFile::DeleteSection(std::string_view section) {
  return DeleteSections([&](std::string_view name) { return SameName(name, section); });
}

// A header line goes with its own section, and lines before any header are judged by which("").
// The kept lines are moved out of lines_, which is then replaced whole.
bool IniFile::DeleteSections(const std::function<bool(std::string_view)>& which) {
  // One pass that keeps the other lines, however many sections go.
  std::vector<StoredLine> kept;
  std::string section;  // of the lines before any header: ""
  bool doomed = which(section);
  for (StoredLine& line : lines_) {
    if (const std::optional<std::string_view> name = HeaderName(line.text)) {
      section = *name;
      doomed = which(section);
    }
    if (!doomed) kept.push_back(std::move(line));
  }
  const bool removed = kept.size() != lines_.size();
  lines_ = std::move(kept);
  return removed;
}

}  // namespace kv::platform
