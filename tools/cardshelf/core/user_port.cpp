// Text formatting for the program's messages.
#include "cardshelf/user_port.h"

#include "cardshelf/texts.h"
#include "platform/text_codec.h"

namespace kv::cardshelf {

// Each %1 to %9 is replaced by the argument at that position. A marker beyond the given arguments
// produces nothing, and any other % is kept as it is. For example, "%1 of %2" with {"a"} gives "a
// of ", while "%0" stays "%0".
std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const size_t index = static_cast<size_t>(pattern[i + 1] - '1');
      if (index < args.size()) out += *(args.begin() + index);
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// A null error text is formatted as empty. The error text is converted from GBK to UTF-8 and fills
// %2, with the operation filling %1.
std::string OperationFailedText(const char* operation, const char* gbkErrorText) {
  return FormatText(text::kOperationFailed,
                    {operation, platform::GbkToUtf8(gbkErrorText != nullptr ? gbkErrorText : "")});
}

}  // namespace kv::cardshelf
