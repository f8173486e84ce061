// File ID and token path checks of the pages' edits.
#include "tokenforge/pages/id_text.h"

#include <algorithm>
#include <optional>

namespace kv::tokenforge {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The first four characters read as "%04X" reads them: leading blanks skipped, then up to
// four hexadecimal digits; nothing when no digit comes first.
std::optional<unsigned> LeadingHexNumber(const std::string& text) {
  const std::string head = text.substr(0, 4);
  size_t i = 0;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
  if (i < head.size() && (head[i] == '+' || head[i] == '-')) ++i;
  if (i + 1 < head.size() && head[i] == '0' && (head[i + 1] == 'x' || head[i + 1] == 'X')) i += 2;
  unsigned value = 0;
  size_t digits = 0;
  for (; i < head.size() && IsHexDigit(head[i]); ++i, ++digits) value = value * 16 + HexValue(head[i]);
  if (digits == 0) return std::nullopt;
  return value;
}

bool StartsWithReservedId(const std::string& text) {
  if (text.size() < 4) return false;
  const std::optional<unsigned> id = LeadingHexNumber(text);
  return id && (*id == 0x0000 || *id == 0x3F00 || *id == 0x3F01);
}

bool IsAllowedChar(char c, bool isPath) { return IsHexDigit(c) || (isPath && c == '\\'); }

}  // namespace

bool IsValidIdText(const std::string& text, bool isPath) {
  if (!isPath && StartsWithReservedId(text)) return false;
  return std::all_of(text.begin(), text.end(), [isPath](char c) { return IsAllowedChar(c, isPath); });
}

bool FilterIdEdit(std::string& text, bool isPath) {
  if (!isPath && StartsWithReservedId(text)) {
    text.clear();
    return true;
  }
  const size_t before = text.size();
  std::erase_if(text, [isPath](char c) { return !IsAllowedChar(c, isPath); });
  return text.size() != before;
}

}  // namespace kv::tokenforge
