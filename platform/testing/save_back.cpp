// A save back into the file that was read.
#include "platform/testing/save_back.h"

#include <fcntl.h>

#include "platform/unique_fd.h"

namespace kv::platform::testing {

// Opening read-only and non-blocking does not wait on a FIFO. When the file opens, its identity is
// recorded as the file the content was read from, as in a program saving a file it read; a file
// that cannot be opened leaves readFrom as it was.
AtomicWriteResult SaveBack(const std::filesystem::path& file, std::string_view content, SaveOptions options) {
  const UniqueFd read(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (read) options.readFrom = IdentityOf(read.Get());
  return SaveFile(file, content, options);
}

AtomicWriteResult SaveBack(const std::filesystem::path& file, std::string_view content, SavedContent kind) {
  SaveOptions options;
  options.content = kind;
  // Content that is not Ordinary gets 0600 as its new-file mode.
  if (kind != SavedContent::Ordinary) options.newFileMode = 0600;
  return SaveBack(file, content, options);
}

}  // namespace kv::platform::testing
