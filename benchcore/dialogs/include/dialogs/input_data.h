// The input/output data dialog's logic: its length field, and loading and saving the data
// as a file of raw bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace benchcore::dialogs {

inline constexpr int kMaxDataLength = 256;
inline constexpr const char* kInputDataCaption = "KV520 Virtual System Input Data";
inline constexpr const char* kOutputDataCaption = "KV520 Virtual System Output Data";
inline constexpr const char* kInputLengthLabel = "Input data length:  ";
inline constexpr const char* kOutputLengthLabel = "Output data length:";
inline constexpr const char* kDataFileFilter = "All Files (*.*)|*.*||";
inline constexpr const char* kReadFileError = "read the file error!";
inline constexpr const char* kSaveFileError = "save the file error!";
inline constexpr const char* kSaveCardError = "save the virtual file system error!";

// What a change of the length field's text leads to.
struct LengthEdit {
  std::string text;             // the text with every character but the digits removed
  bool textChanged = false;     // the field shows `text` from now on
  std::optional<int> length;    // the new length (0-256); nothing for an empty text or a refusal
  bool outOfRange = false;      // above 256: the range message, the previous length stays
};
LengthEdit EditLength(const std::string& text);
// "the data length out of range ( 1 , 256 ) "
std::string LengthRangeMessage();

// Reads min(length, file size) bytes of the file into the start of `buffer` (the rest keeps
// its bytes). False when the file cannot be read.
bool LoadDataFile(const std::filesystem::path& path, std::span<uint8_t> buffer, int length);
// Writes the bytes as the whole file (created or replaced). False on any failure.
bool SaveDataFile(const std::filesystem::path& path, std::span<const uint8_t> data);

}  // namespace benchcore::dialogs
