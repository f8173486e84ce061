// File-dialog filters from the platform's form into Qt's.
#include "ui/file_filter.h"

#include <vector>

namespace kv::ui {
namespace {

// Empty parts are kept: "a||b" gives "a", "", "b"; an empty text gives one empty part; and a
// trailing separator adds an empty last part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The description without a trailing "(patterns)": Qt reads the patterns from the last
// parentheses of the name, and the ones appended are those that apply.
std::string_view Description(std::string_view text) {
  // "Text (*.txt)" becomes "Text". Parentheses without a '*' inside, as in "Notes (draft)", stay
  // part of the description.
  text = Trim(text);
  if (text.empty() || text.back() != ')') return text;
  const size_t open = text.rfind('(');
  if (open == std::string_view::npos || text.substr(open).find('*') == std::string_view::npos) return text;
  return Trim(text.substr(0, open));
}

}  // namespace

// Reads description|patterns pairs and stops at the first empty description. For example, "Text
// (*.txt)|*.txt;*.log|All|*.*||" gives "Text (*.txt *.log);;All (*)".
std::string QtFileFilter(std::string_view filter) {
  const std::vector<std::string_view> parts = Split(filter, '|');
  std::string result;
  // A last part without a partner is ignored.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    std::string patterns;
    for (std::string_view pattern : Split(parts[i + 1], ';')) {
      pattern = Trim(pattern);
      if (pattern.empty()) continue;
      if (pattern == "*.*") pattern = "*";
      if (!patterns.empty()) patterns += ' ';
      patterns += pattern;
    }
    // A pair whose patterns are all blank is dropped, with no separator added.
    if (patterns.empty()) continue;
    if (!result.empty()) result += ";;";
    const std::string_view description = Description(parts[i]);
    result += description;
    if (!description.empty()) result += ' ';
    result += '(' + patterns + ')';
  }
  return result;
}

}  // namespace kv::ui
