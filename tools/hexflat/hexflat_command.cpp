// Reads every record of the input, then writes the image's first Size() bytes.
#include "hexflat/hexflat_command.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "hexflat/flat_image.h"
#include "hexflat/hex_record.h"
#include "hexflat/hex_record_reader.h"
#include "platform/atomic_file.h"

namespace kv::hexflat {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

HexflatOutcome Usage() { return {1, kUsageText}; }

HexflatOutcome WriteFailure(const char* output) {
  return {1, std::string("hexflat error! Can't write code to file: ") + output};
}

}  // namespace

HexflatOutcome RunHexflat(std::span<const char* const> args) {
  if (args.size() != 2) return Usage();
  const char* inputName = args[0];
  const char* outputName = args[1];

  // Read as it comes, front to back: a pipe (/dev/stdin) serves as well as a file.
  FileHandle input(std::fopen(inputName, "rb"));
  if (!input) return Usage();

  FlatImage image;
  std::string text;
  int length;
  bool sawColon = false;
  while ((length = ReadHexRecord(input.get(), text)) != kHexRecordEnd) {
    sawColon = true;
    if (length > 0) image.Apply(ParseHexRecord(text));
  }
  // The text after the last ':' is the file's last record. Tool chains end with the
  // end-of-file record, which carries no data; a file cut short of it keeps its last data.
  if (sawColon && !text.empty() && !IsEndOfFileRecord(text)) image.Apply(ParseHexRecord(text));
  // A read error would leave the image short; it is an unreadable input, not a result.
  if (std::ferror(input.get())) return Usage();
  input.reset();

  // The output is created as "wb" does, replacing any earlier one: an image with nothing
  // in it leaves an empty file, with the failure text. A file is written through a
  // temporary file where one can be made beside it, so that a failed write (a full disk)
  // leaves the earlier output whole; a device or a pipe (/dev/null, /dev/stdout) and a
  // file in a folder the user may not write in are written directly.
  const std::size_t size = image.Size();
  const platform::AtomicWriteResult written =
      platform::WriteOutputFile(outputName, std::string_view(reinterpret_cast<const char*>(image.Data()), size));
  if (written.failure == platform::AtomicWriteResult::Failure::Open) return Usage();
  if (!written || size == 0) return WriteFailure(outputName);
  return {0, "hexflat: Success write " + std::to_string(size) + " bytes"};
}

}  // namespace kv::hexflat
