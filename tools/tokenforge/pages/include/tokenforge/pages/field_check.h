// The check of the pages' number fields: a decimal number within a range, or the range
// message the page shows.
#pragma once

#include <cstdint>
#include <string>

namespace kv::tokenforge {

// True and `value` set when `text` is a decimal number from 0 to `max` (blanks around it
// allowed).
bool ParseDecimalField(const std::string& text, uint32_t max, uint32_t* value);

// "请输入一个在 0 和 <max> 之间的整数。"
std::string RangeMessage(uint32_t max);

}  // namespace kv::tokenforge
