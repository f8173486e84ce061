// Record texts read one character at a time, front to back.
#include "hexflat/hex_record_reader.h"

namespace kv::hexflat {

int ReadHexRecord(std::FILE* input, std::string& text) {
  text.clear();
  int c;
  while ((c = std::getc(input)) != EOF) {
    if (c == ':') return static_cast<int>(text.size());
    // Characters past the limit are skipped up to the next ':' so that they can never
    // start a record of their own.
    if (text.size() < kMaxRecordText) text.push_back(static_cast<char>(c));
  }
  return kHexRecordEnd;
}

}  // namespace kv::hexflat
