// The hex editor's clipboard port on Qt's clipboard.
//
// "BinaryData" travels as a MIME type of our own; the text block as "text/plain". A
// text from another program carries no terminating NUL and is UTF-8, so it is converted
// to the ANSI code page (GBK) and given its NUL, the form a text block has when it is read.
#pragma once

#include "ui/hex_edit_clipboard.h"

namespace kv::ui {

// The MIME type of the "BinaryData" clipboard format.
inline constexpr char kBinaryDataMimeType[] = "application/x-kv520-binarydata";

class QtHexClipboard : public HexClipboardPort {
 public:
  void Put(const HexClipboardData& data) override;
  HexClipboardData Get() const override;
};

}  // namespace kv::ui
