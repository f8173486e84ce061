// libFuzzer target: a journal planted beside a file, read by RecoverInterruptedRewrite.
// Whatever the journal holds, the file afterwards holds what it held, or the old content
// of a journal that names it and is whole, and then only where the file was what that
// journal's overwrite can leave; a journal is removed only where the file holds its old or
// new content, and is otherwise left or set aside, never lost unread.
//
// Input: a mode byte, the file's length (two bytes) and content; then, where the mode is
// even, the old and new sizes (two bytes each) of a journal line that names the file, and
// the journal's content after that line; where it is odd, the whole journal.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/hex_digits.h"
#include "platform/testing/fuzz_check.h"

namespace {

using kv::platform::testing::FuzzInput;

std::string Text(std::pair<const unsigned char*, size_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.first), bytes.second};
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder of this process's own for the file and its journal, emptied for each input and
// removed when the process ends.
const std::filesystem::path& Folder() {
  static const std::filesystem::path* const folder = [] {  // never destroyed: the exit handler uses it
    std::string pattern = (std::filesystem::temp_directory_path() / "kv520-journal-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return new std::filesystem::path(pattern);
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const bool built = input.Byte() % 2 == 0;
  const std::string before = Text(input.Take(input.Word()));
  std::string journal;
  std::string old, fresh;  // of a built line that tells the truth
  bool whole = false;
  if (built) {
    const unsigned oldSize = input.Word(), newSize = input.Word();
    const std::string name = "target.ini";
    const std::string body = Text(input.Rest());
    journal = "KV520 journal 2 " + kv::platform::HexText(reinterpret_cast<const uint8_t*>(name.data()), name.size()) +
              " " + std::to_string(::geteuid()) + " " + std::to_string(oldSize) + " " + std::to_string(newSize) +
              "\n" + body;
    whole = body.size() == size_t{oldSize} + newSize;
    if (whole) old = body.substr(0, oldSize), fresh = body.substr(oldSize);
  } else {
    journal = Text(input.Rest());
  }

  const std::filesystem::path& folder = Folder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
  const auto file = folder / "target.ini", planted = folder / ".target.ini.0badc0de.bak",
             aside = folder / ".target.ini.0badc0de.old";
  std::ofstream(file, std::ios::binary) << before;
  std::ofstream(planted, std::ios::binary) << journal;

  (void)kv::platform::RecoverInterruptedRewrite(file);
  const std::string after = Read(file);
  const bool journalLeft = std::filesystem::exists(planted), setAside = std::filesystem::exists(aside);
  KV_FUZZ_CHECK(!(journalLeft && setAside));
  if (setAside) KV_FUZZ_CHECK(Read(aside) == journal);
  if (after != before) {
    // Only a journal's old content is ever put into the file, and that journal then goes.
    const size_t feed = journal.find('\n');
    KV_FUZZ_CHECK(feed != std::string::npos && journal.compare(feed + 1, after.size(), after) == 0);
    KV_FUZZ_CHECK(!journalLeft && !setAside);
  }
  if (built && whole) {
    // A true line: the rule by content, byte for byte.
    bool mix = before.size() >= std::min(old.size(), fresh.size()) &&
               before.size() <= std::max(old.size(), fresh.size());
    for (size_t i = 0; mix && i < before.size(); ++i)
      mix = (i < old.size() && before[i] == old[i]) || (i < fresh.size() && before[i] == fresh[i]);
    if (before == old || before == fresh) {
      KV_FUZZ_CHECK(after == before && !journalLeft && !setAside);
    } else if (mix) {
      KV_FUZZ_CHECK(after == old && !journalLeft && !setAside);
    } else {
      KV_FUZZ_CHECK(after == before && setAside);
    }
  } else if (built) {
    KV_FUZZ_CHECK(after == before && journalLeft);  // not whole: told of, kept
  }
  return 0;
}
