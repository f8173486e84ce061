// The file download page's logic: copies one PC file into one file of the token, creating
// it (or writing over an existing one of the same type and enough size) and writing the
// data in 1024-byte pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/token_access.h"

namespace kv::tokenforge {

inline constexpr uint32_t kDownloadPiece = 1024;
inline constexpr uint32_t kMaxDownloadSize = 65535;

// The type list of the page, in its order.
struct DownFileType {
  const char* text;  // UTF-8
  uint32_t fileType;
};
inline constexpr DownFileType kDownFileTypes[] = {
    {"可执行文件", FILE_TYPE_EXE},
    {"内部可执行文件（不可写）", FILE_TYPE_INTERNAL_EXE},
    {"数据文件", FILE_TYPE_DATA},
    {"RSA公钥文件", FILE_TYPE_RSA_PUBLIC},
    {"RSA私钥文件", FILE_TYPE_RSA_PRIVATE},
};

struct DownFileFields {
  std::string pcPath;            // UTF-8 path of the PC file
  std::string tokenPath = "\\";  // the token directory
  std::string idText = "0001";
  uint32_t size = 0;
  int typeIndex = 0;  // -1: no selection
  bool overwrite = false;
};

// The sizes of the pieces a download of `size` bytes writes, in order.
std::vector<uint32_t> DownloadPieces(uint32_t size);

// The size the page proposes for a PC file: its length, at most 65535; 0 when it cannot be
// read.
uint32_t ProposedSize(const std::string& pcPath);

class DownFileLogic {
 public:
  // `progress` gets (position, range) as the bar moves; a range below 0 keeps the range.
  using Progress = std::function<void(int position, int range)>;

  DownFileLogic(const DeviceApi& api, DevPinPrompt prompt) : api_(api), prompt_(std::move(prompt)) {}

  // The download button. On success the fields return to their initial values.
  ActionResult Download(DownFileFields& fields, const Progress& progress = {});

 private:
  uint32_t WriteToToken(KVContext* context, const DownFileFields& fields, uint32_t fileType,
                        const std::vector<uint8_t>& data, const Progress& progress, std::string* refusal);

  const DeviceApi& api_;
  DevPinPrompt prompt_;
};

}  // namespace kv::tokenforge
