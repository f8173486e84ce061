// Test programs of the flash download.
#include "flash_program.h"

#include <cstdio>
#include <fstream>

namespace benchhost_test {

// Each part is cut into records of at most 16 bytes. The address is cut to 16 bits, so a part that
// runs past 0xFFFF wraps around to 0x0000 in its later records. A 0x100-byte part at 0x1000 gives
// sixteen records, at 0x1000, 0x1010 and so on up to 0x10F0.
void WriteHexFile(const std::string& path, const std::map<uint16_t, std::vector<uint8_t>>& program) {
  std::ofstream out(path);
  char text[64];
  for (const auto& [start, bytes] : program) {
    for (size_t at = 0; at < bytes.size(); at += 16) {
      const size_t n = std::min<size_t>(16, bytes.size() - at);
      const uint16_t address = static_cast<uint16_t>(start + at);
      // The record type 00 adds nothing to the sum, so only the count, the two address bytes and
      // the data go into it.
      unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
      std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(n), address);
      out << text;
      for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02X", bytes[at + i]);
        out << text;
        sum += bytes[at + i];
      }
      // The checksum is the two's complement of the sum's low byte. The outer mask turns a low
      // byte of 00 into 00 rather than 0x100. For example, a sum of 0x20 gives E0.
      std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
      out << text;
    }
  }
  // The end-of-file record (type 01, checksum FF) is written even when the program is empty.
  out << ":00000001FF\n";
}

std::map<uint16_t, std::vector<uint8_t>> TwoPartProgram() {
  std::vector<uint8_t> low(0x100), high(0x100);
  for (size_t i = 0; i < 0x100; ++i) {
    low[i] = static_cast<uint8_t>(i);
    // The cast wraps the last byte: high[0xFF] is 0x00.
    high[i] = static_cast<uint8_t>(i + 1);
  }
  return {{0x0000, low}, {0x1000, high}};
}

// Each part must end within `size`. With TwoPartProgram and 0x1100, the parts fill 0x0000-0x00FF
// and 0x1000-0x10FF, and 0x0100-0x0FFF stays zero.
std::vector<uint8_t> Flat(const std::map<uint16_t, std::vector<uint8_t>>& program, size_t size) {
  std::vector<uint8_t> flat(size, 0);
  for (const auto& [start, bytes] : program) std::copy(bytes.begin(), bytes.end(), flat.begin() + start);
  return flat;
}

std::vector<uint8_t> ProgramFile(const std::string& imagePath, const char* folder, uint16_t id, bool& found) {
  // `found` is cleared first, so every early return leaves it false.
  found = false;
  KV520::CKV520Vfs image;
  if (image.Load(imagePath.c_str()) != KV520::VFS_OK || image.ChangeDir(folder) != KV520::VFS_OK) return {};
  const KV520::CFileHeader* file = image.FindFile(id);
  // A file with the right ID but a non-executable type counts as not found.
  if (file == nullptr || file->GetType() != KV520::FILE_TYPE_EXE) return {};
  found = true;
  return std::vector<uint8_t>(file->GetData(), file->GetData() + file->GetSize());
}

namespace {

void List(const KV520::CFolderHeader& folder, const std::string& path, std::string& out) {
  std::map<uint16_t, const KV520::CUnknownHeader*> children;
  // The children are gathered into a map keyed by ID, so the listing does not depend on the order
  // the folder links them in.
  for (const KV520::CUnknownHeader* c = folder.GetFirstChild(); c != nullptr; c = c->GetNext()) children[c->GetId()] = c;
  char line[128];
  for (const auto& [id, child] : children) {
    char name[8];
    std::snprintf(name, sizeof name, "%04X", id);
    if (child->IsFolder()) {
      const auto& sub = static_cast<const KV520::CFolderHeader&>(*child);
      std::snprintf(line, sizeof line, "%s\\%s folder free %u\n", path.c_str(), name, sub.GetFreeSize());
      out += line;
      // Recursion is depth first: a folder's line comes before the lines of its contents.
      List(sub, path + "\\" + name, out);
    } else {
      const auto& file = static_cast<const KV520::CFileHeader&>(*child);
      uint32_t sum = 0;
      // This is a rolling checksum of the data that wraps in 32 bits. An empty file gives
      // 00000000.
      for (uint32_t i = 0; i < file.GetSize(); ++i) sum = sum * 31 + file.GetData()[i];
      std::snprintf(line, sizeof line, "%s\\%s file type %u size %u sum %08X\n", path.c_str(), name, file.GetType(),
                    file.GetSize(), sum);
      out += line;
    }
  }
}

}  // namespace

std::string TreeListing(const KV520::CKV520Vfs& image) {
  if (image.GetRoot() == nullptr) return "no tree\n";
  char line[64];
  std::snprintf(line, sizeof line, "root free %u\n", image.GetRoot()->GetFreeSize());
  std::string out = line;
  // The root's path is empty, so every entry's path begins with a backslash, for example
  // "\1000\00A5".
  List(*image.GetRoot(), "", out);
  return out;
}

}  // namespace benchhost_test
