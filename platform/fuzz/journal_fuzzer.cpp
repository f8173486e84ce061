// libFuzzer target: a journal planted beside a file, marked on the file or not, read by
// ReadSettled. Nothing on disk ever changes; what is read is the file as it is, or the old
// content of a journal that the file's mark names and that is whole, and then only where
// the file is what that journal's interrupted overwrite can leave (after a kill or a power
// loss).
//
// Input: a mode byte (bit 0: a built line, bit 1: the file marked with the journal, bit 2:
// the mark's digest of other content than the journal's), the file's length (two bytes) and
// content; then, for a built line, the old and new sizes
// (two bytes each) of a line "KV520 journal 3 <old> <new>" and the journal's content after
// it; else the whole journal.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/sha.h>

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

// The digest a mark holds of a journal's content: SHA-256, in upper-case hex.
std::string Digest(const std::string& content) {
  unsigned char sum[SHA256_DIGEST_LENGTH];
  ::SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), sum);
  return kv::platform::HexText(sum, sizeof sum);
}

// Whether an overwrite of `old` by `fresh` that was interrupted can leave `file`: after a
// kill, the new content's first k bytes before the old rest (or alone where they reach past
// its end); after a power loss, whole 512-byte sectors of either at a length between theirs.
bool Interrupted(const std::string& file, const std::string& old, const std::string& fresh) {
  size_t prefix = 0;
  while (prefix < file.size() && prefix < fresh.size() && file[prefix] == fresh[prefix]) ++prefix;
  for (const size_t k : {prefix, file.size()}) {
    if (k > fresh.size()) continue;
    if (fresh.substr(0, k) + (k < old.size() ? old.substr(k) : std::string()) == file) return true;
  }
  if (file.size() < std::min(old.size(), fresh.size()) || file.size() > std::max(old.size(), fresh.size()))
    return false;
  for (size_t at = 0; at < file.size(); at += 512) {
    const std::string sector = file.substr(at, 512);
    const auto same = [&](const std::string& content) {
      return content.size() >= at + sector.size() && content.compare(at, sector.size(), sector) == 0;
    };
    if (!same(old) && !same(fresh)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const bool built = (mode & 1) == 0, marked = (mode & 2) != 0, forged = (mode & 4) != 0;
  const std::string before = Text(input.Take(input.Word()));
  std::string journal, old, fresh;  // old and new: of a built line that tells the truth
  bool whole = false;
  if (built) {
    const unsigned oldSize = input.Word(), newSize = input.Word();
    const std::string body = Text(input.Rest());
    journal = "KV520 journal 3 " + std::to_string(oldSize) + " " + std::to_string(newSize) + "\n" + body;
    whole = body.size() == size_t{oldSize} + newSize;
    if (whole) old = body.substr(0, oldSize), fresh = body.substr(oldSize);
  } else {
    journal = Text(input.Rest());
  }

  const std::filesystem::path& folder = Folder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
  const auto file = folder / "target.ini", planted = folder / ".target.ini.0badc0de.bak";
  std::ofstream(file, std::ios::binary) << before;
  std::ofstream(planted, std::ios::binary) << journal;
  const std::string mark = std::to_string(::geteuid()) + " " + Digest(forged ? journal + "." : journal);
  if (marked && ::setxattr(file.c_str(), "user.kv520.0badc0de", mark.data(), mark.size(), 0) != 0) return 0;

  std::string read;
  const auto result = kv::platform::ReadSettled(AT_FDCWD, file, [&](const kv::platform::SettledContent& content) {
    read.assign(static_cast<size_t>(content.length), '\0');
    KV_FUZZ_CHECK(::pread(content.fd, read.data(), read.size(), content.start) == content.length);
  });
  KV_FUZZ_CHECK(static_cast<bool>(result));
  // Reading changes nothing.
  KV_FUZZ_CHECK(Read(file) == before && Read(planted) == journal);
  KV_FUZZ_CHECK(std::distance(std::filesystem::directory_iterator(folder), {}) == 2);
  if (read != before) {
    // Only a marked journal's old content is ever read in the file's place.
    const size_t feed = journal.find('\n');
    KV_FUZZ_CHECK(marked && !forged && feed != std::string::npos && journal.compare(feed + 1, read.size(), read) == 0);
  }
  if (built && whole && marked && !forged) {
    // A true line: the rule by content, byte for byte.
    const bool kept = before == old || before == fresh || !Interrupted(before, old, fresh);
    KV_FUZZ_CHECK(read == (kept ? before : old));
  } else if (built) {
    KV_FUZZ_CHECK(read == before);  // no mark of this journal, or one not whole: the file as it is
  }
  return 0;
}
