// libFuzzer target: arbitrary bytes as an Intel-HEX file, through both readers. The
// converter turns any text into an image of at most 64 KiB (or refuses it with the usage
// or write text); the strict reader's chunks always lie in code memory.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("hex-input"), output("bin-output");
  KV_FUZZ_CHECK(ftruncate(input.fd, 0) == 0);
  KV_FUZZ_CHECK(pwrite(input.fd, data, size, 0) == static_cast<ssize_t>(size));

  const std::array<const char*, 2> args{input.path.c_str(), output.path.c_str()};
  const kv::hexflat::HexflatOutcome outcome = kv::hexflat::RunHexflat(args);
  const off_t written = lseek(output.fd, 0, SEEK_END);
  if (outcome.exitStatus == 0) {
    KV_FUZZ_CHECK(written > 0 && written <= 0x10000);
    KV_FUZZ_CHECK(outcome.consoleText == "hexflat: Success write " + std::to_string(written) + " bytes");
  } else {
    KV_FUZZ_CHECK(outcome.exitStatus == 1 && written == 0);
    KV_FUZZ_CHECK(outcome.consoleText.starts_with("hexflat error! Can't write code to file: "));
  }

  const kv::hexflat::IntelHexFile file = kv::hexflat::ReadIntelHexFile(input.path);
  for (const kv::hexflat::HexChunk& chunk : file.chunks) {
    KV_FUZZ_CHECK(!chunk.bytes.empty());
    KV_FUZZ_CHECK(chunk.address + chunk.bytes.size() <= 0x10000);
  }
  return 0;
}
