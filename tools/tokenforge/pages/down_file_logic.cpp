// The download: checks, the token's opening, the developer PIN, create or overwrite, and
// the pieces.
#include "tokenforge/pages/down_file_logic.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "tokenforge/pages/file_error_text.h"
#include "tokenforge/pages/id_text.h"

namespace kv::tokenforge {
namespace {

// The operation name passed to ActionResult::Failed.
constexpr char kOperation[] = "下载文件";

// The 5-byte answer of KV_GET_EF_INFO as the library gives it: file ID and size
// (little-endian), then the type.
struct EfInfo {
  uint8_t type = 0;
  uint32_t size = 0;
};

}  // namespace

// Splits size into kDownloadPiece chunks with a shorter last one; a size of 2.5 pieces gives two
// full pieces and a half. A size of 0 gives no pieces.
std::vector<uint32_t> DownloadPieces(uint32_t size) {
  std::vector<uint32_t> pieces;
  for (uint32_t written = 0; written < size;) {
    const uint32_t piece = std::min(kDownloadPiece, size - written);
    pieces.push_back(piece);
    written += piece;
  }
  return pieces;
}

// Opening at the end makes tellg the file length. A file that will not open, or a failed tellg,
// gives 0, and longer files are capped at kMaxDownloadSize.
uint32_t ProposedSize(const std::string& pcPath) {
  std::ifstream file(pcPath, std::ios::binary | std::ios::ate);
  if (!file) return 0;
  const std::streamoff length = file.tellg();
  if (length < 0) return 0;
  return static_cast<uint32_t>(std::min<std::streamoff>(length, kMaxDownloadSize));
}

// Checks the fields in order: token path, a four-character ID, token presence, PC path, then a
// file that opens. The first failure returns its message. It then opens the first token, enters
// the path, reads the file, asks for the developer PIN and writes; the fields are cleared only on
// success.
ActionResult DownFileLogic::Download(DownFileFields& fields, const Progress& progress) {
  if (fields.tokenPath.empty() || !IsValidIdText(fields.tokenPath, true)) return {false, "非法文件路径!"};
  if (!IsValidIdText(fields.idText, false) || fields.idText.size() != 4) return {false, "非法文件名!"};

  uint32_t count = 0;
  if (std::optional<ActionResult> stop = CheckTokensPresent(api_, &count)) return *stop;
  if (fields.pcPath.empty()) return {false, "请输入文件路径"};

  // Cleared so FileErrorText sees the error the open sets, not one left over from earlier.
  errno = 0;
  std::ifstream file(fields.pcPath, std::ios::binary);
  if (!file) return {false, FileErrorText(fields.pcPath, errno)};

  FirstToken token(api_);
  uint32_t result = token.Open(count);
  if (result == KV_S_SUCCESS) result = api_.ChangeDir(token.Context(), fields.tokenPath.c_str());

  // The buffer is zero-filled, so a file shorter than the requested size leaves zeros to be
  // written for the rest.
  std::vector<uint8_t> data(65536, 0);
  const uint32_t size = std::min(fields.size, kMaxDownloadSize);
  if (result == KV_S_SUCCESS) {
    // A short file sets failbit but not badbit, so only a real read error stops here.
    file.read(reinterpret_cast<char*>(data.data()), kMaxDownloadSize);
    if (file.bad()) return {false, FileErrorText(fields.pcPath, EIO)};
    result = prompt_(token.Context());
  }
  if (result == KV_S_SUCCESS) {
    if (fields.typeIndex < 0 || fields.typeIndex >= static_cast<int>(std::size(kDownFileTypes)))
      return {false, "未知文件类型！"};
    std::string refusal;
    DownFileFields request = fields;
    request.size = size;
    result = WriteToToken(token.Context(), request, kDownFileTypes[fields.typeIndex].fileType, data, progress,
                          &refusal);
    // A refusal from WriteToToken replaces the generic failure text.
    if (!refusal.empty()) return {false, refusal};
  }
  token.Close();
  if (result != KV_S_SUCCESS) return ActionResult::Failed(kOperation, result);

  fields = DownFileFields{};
  if (progress) progress(0, -1);
  return {true, "下载文件结束"};
}

// Creates the file. If creation fails and overwrite is set, it reads the existing file's record
// and refuses when that file is smaller or of another type. Otherwise it writes the pieces at
// increasing offsets and stops at the first failed write.
uint32_t DownFileLogic::WriteToToken(KVContext* context, const DownFileFields& fields, uint32_t fileType,
                                     const std::vector<uint8_t>& data, const Progress& progress,
                                     std::string* refusal) {
  const char* id = fields.idText.c_str();
  uint32_t result = api_.CreateFile(context, id, fields.size, fileType);
  if (result != KV_S_SUCCESS) {
    if (!fields.overwrite) return result;
    uint8_t info[5] = {};
    uint32_t returned = 0;
    // The existing file decides; a failed read of its record is reported, never guessed.
    result = api_.Control(context, KV_GET_EF_INFO, reinterpret_cast<const uint8_t*>(id),
                          static_cast<uint32_t>(fields.idText.size()), info, sizeof info, &returned);
    if (result != KV_S_SUCCESS) return result;
    // The size comes from bytes 2 and 3 only, little-endian: info[2]=0x00 and info[3]=0x02 give
    // 512.
    const EfInfo existing{info[4], static_cast<uint32_t>(info[2] | info[3] << 8)};
    if (existing.size < fields.size) {
      *refusal = "下载文件出错：文件已存在并且比将要下载的文件小！";
      // result is KV_S_SUCCESS here; the caller recognises the refusal by the non-empty text.
      return result;
    }
    if (existing.type != fileType) {
      *refusal = "下载文件出错：文件类型不匹配！";
      return result;
    }
  }

  const std::vector<uint32_t> pieces = DownloadPieces(fields.size);
  const int range = static_cast<int>(pieces.size());
  // progress gets (0, number of pieces) first, then (step + 1, number of pieces) after each write.
  if (progress) progress(0, range);
  uint32_t written = 0;
  for (int step = 0; step < range; ++step) {
    result = api_.WriteFile(context, id, written, data.data() + written, pieces[step]);
    if (result != KV_S_SUCCESS) return result;
    written += pieces[step];
    if (progress) progress(step + 1, range);
  }
  return KV_S_SUCCESS;
}

}  // namespace kv::tokenforge
