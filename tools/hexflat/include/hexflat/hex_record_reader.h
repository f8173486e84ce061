// Splits Intel-HEX text into record texts: everything between one ':' and the next.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kv::hexflat {

// Returned by ReadHexRecord when the input has no further ':'.
inline constexpr int kHexRecordEnd = -1;

// The most characters kept of one record text. The longest valid record (255 data
// bytes, line end included) needs about 520; the rest of a longer text is dropped.
inline constexpr std::size_t kMaxRecordText = 65536;

// Reads characters up to the next ':' (consumed, not kept) into `text` and returns how
// many were kept. Line ends and any other characters belong to the record they follow.
// At the end of the input (or on a read error; check std::ferror) it returns
// kHexRecordEnd and leaves in `text` what was read since the last ':' (the tail, which
// is a record of its own when the input does not end with the end-of-file record).
int ReadHexRecord(std::FILE* input, std::string& text);

}  // namespace kv::hexflat
