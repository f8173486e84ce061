// libFuzzer target: arbitrary bytes as an Intel-HEX file, through both readers. The
// converter turns any text into an image of at most 64 KiB (or, with nothing to write, into
// an empty output and the write text); the strict reader's chunks always lie in code memory.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "hexflat/hexflat_command.h"
#include "hexflat/intel_hex_file.h"
#include "platform/testing/fuzz_check.h"

namespace {

// An in-memory file known by its /proc name.
struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(memfd_create(name, 0)), path("/proc/self/fd/" + std::to_string(fd)) {
    KV_FUZZ_CHECK(fd >= 0);
  }
  int fd;
  std::string path;
};

// The output goes to a private folder of the run (the converter replaces a real file
// through a temporary one beside it), removed when the run ends.
std::filesystem::path theOutputFolder;

void RemoveOutputFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(theOutputFolder, ignored);
}

const std::filesystem::path& OutputFolder() {
  if (theOutputFolder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hexflat-fuzz-XXXXXX").string();
    KV_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    theOutputFolder = pattern;
    std::atexit(RemoveOutputFolder);
  }
  return theOutputFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("hex-input");
  static const std::string output = (OutputFolder() / "out.bin").string();
  KV_FUZZ_CHECK(ftruncate(input.fd, 0) == 0);
  KV_FUZZ_CHECK(pwrite(input.fd, data, size, 0) == static_cast<ssize_t>(size));
  std::error_code error;
  std::filesystem::remove(output, error);

  const std::array<const char*, 2> args{input.path.c_str(), output.c_str()};
  const kv::hexflat::HexflatOutcome outcome = kv::hexflat::RunHexflat(args);
  const bool exists = std::filesystem::exists(output, error);
  const auto written = exists ? std::filesystem::file_size(output, error) : 0;
  // Nothing but the output (no temporary file) is left in the folder.
  const auto entries = std::distance(std::filesystem::directory_iterator(OutputFolder()), {});
  KV_FUZZ_CHECK(entries == (exists ? 1 : 0));
  if (outcome.exitStatus == 0) {
    KV_FUZZ_CHECK(exists && written > 0 && written <= 0x10000);
    KV_FUZZ_CHECK(outcome.consoleText == "hexflat: Success write " + std::to_string(written) + " bytes");
  } else {
    // Nothing to write leaves an empty output, as "wb" makes it.
    KV_FUZZ_CHECK(outcome.exitStatus == 1 && exists && written == 0);
    KV_FUZZ_CHECK(outcome.consoleText.starts_with("hexflat error! Can't write code to file: "));
  }

  const kv::hexflat::IntelHexFile file = kv::hexflat::ReadIntelHexFile(input.path);
  for (const kv::hexflat::HexChunk& chunk : file.chunks) {
    KV_FUZZ_CHECK(!chunk.bytes.empty());
    KV_FUZZ_CHECK(chunk.address + chunk.bytes.size() <= 0x10000);
  }
  return 0;
}
