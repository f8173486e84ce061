// Bounded reads of system files below a root folder.
#include "sysprobe/root_files.h"

#include <cstdarg>
#include <cstdio>

#include "platform/regular_file.h"

namespace kv::sysprobe {

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t limit) {
  const platform::RegularFile opened = platform::OpenRegularFile(file);
  // sysfs and proc files report sizes that do not match their content: read to the end.
  std::string content;
  // Any nonzero result from ReadToEnd counts as a failed read and yields nothing, and so does a
  // file that could not be opened as a regular file.
  if (!opened || platform::ReadToEnd(opened.fd.Get(), limit, content) != 0) return std::nullopt;
  // The content is cut to `limit` bytes in case more than that was read.
  if (content.size() > limit) content.resize(limit);
  return content;
}

std::optional<std::string> ReadRootFile(const std::filesystem::path& root, std::string_view relative) {
  // This uses the default limit of 1 << 20 bytes.
  return ReadSmallFile(root / relative);
}

std::string WithoutLineEnd(std::string text) {
  // Only one line feed is removed; a carriage return before it, or any further line feeds, stay.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string TrimRight(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n\v\f");
  // When the text is all whitespace or empty, find_last_not_of returns npos and the whole string
  // is erased.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // A null buffer with size 0 makes vsnprintf return the length needed. `args` is consumed by this
  // call, which is why the second pass uses the copy `again`.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // A length of 0, or a negative encoding error, leaves the result empty.
  if (length > 0) {
    // One extra byte holds the terminating null that vsnprintf writes; the resize afterwards drops
    // it from the string.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace kv::sysprobe
