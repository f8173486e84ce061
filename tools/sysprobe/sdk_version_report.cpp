// The device library's version line: the library as the dynamic loader finds it, its
// version read from the ELF note in its file. Every offset and size of the file is
// checked before it is used, so a damaged or hostile file only means "no version".
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include "kv520_32_version_note.h"
#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

// Files over 256 MiB are not read as a library.
constexpr std::size_t kMaxLibrarySize = 256u << 20;

class ElfBytes {
 public:
  ElfBytes(const std::string& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  bool Has(uint64_t offset, uint64_t size) const {
    // The test never computes offset + size, so values close to UINT64_MAX cannot wrap and pass by
    // mistake.
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint64_t Read(uint64_t offset, unsigned width) const {  // callers check Has first
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const uint64_t byte = static_cast<uint8_t>(bytes_[offset + i]);
      // Bytes are assembled in the file's own byte order. For example, bytes 01 02 read with width
      // 2 give 0x0201 in little-endian and 0x0102 in big-endian.
      value |= byte << (8 * (bigEndian_ ? width - 1 - i : i));
    }
    return value;
  }
  const char* At(uint64_t offset) const { return bytes_.data() + offset; }

 private:
  const std::string& bytes_;
  bool bigEndian_;
};

// Note names and descriptors are padded to 4 bytes. For example, a size of 5 becomes 8 and a size
// of 8 stays 8.
uint64_t AlignUp4(uint64_t value) { return (value + 3) & ~uint64_t{3}; }

// Walks the notes of one SHT_NOTE section.
std::optional<FileVersion> FindVersionNote(const ElfBytes& elf, uint64_t offset, uint64_t size) {
  uint64_t pos = 0;
  // Each note starts with a 12-byte header: name size, descriptor size and type. `pos` counts from
  // the start of the section, whose bounds ReadVersionNote has already checked.
  while (pos + 12 <= size) {
    const uint64_t nameSize = elf.Read(offset + pos, 4);
    const uint64_t descSize = elf.Read(offset + pos + 4, 4);
    const uint64_t type = elf.Read(offset + pos + 8, 4);
    const uint64_t name = pos + 12;
    const uint64_t desc = name + AlignUp4(nameSize);
    const uint64_t next = desc + AlignUp4(descSize);
    // A note that runs past the end of its section ends the walk of that section with no result.
    if (next > size) return std::nullopt;
    const char owner[] = KV520_NOTE_OWNER;
    // sizeof owner includes the owner string's terminating null, so the name must match in full,
    // null included. Both the type and the descriptor size must match as well.
    if (type == KV520_NOTE_FILE_VERSION && nameSize == sizeof owner &&
        std::memcmp(elf.At(offset + name), owner, sizeof owner) == 0 && descSize == KV520_NOTE_DESCRIPTOR_SIZE) {
      // The descriptor holds the most significant word first, then the least significant word,
      // each read in the file's byte order.
      return FileVersion{static_cast<uint32_t>(elf.Read(offset + desc, 4)),
                         static_cast<uint32_t>(elf.Read(offset + desc + 4, 4))};
    }
    pos = next;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FileVersion> ReadVersionNote(const std::filesystem::path& file) {
  // Asking for one byte more than the cap lets a file over the cap be told apart from one exactly
  // at it.
  const auto content = ReadSmallFile(file, kMaxLibrarySize + 1);
  if (!content || content->size() > kMaxLibrarySize || content->size() < EI_NIDENT) return std::nullopt;
  const std::string& bytes = *content;
  if (std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
  const bool wide = bytes[EI_CLASS] == ELFCLASS64;
  // Only the 32-bit and 64-bit ELF classes are accepted; the class decides every field width and
  // offset below.
  if (!wide && bytes[EI_CLASS] != ELFCLASS32) return std::nullopt;
  if (bytes[EI_DATA] != ELFDATA2LSB && bytes[EI_DATA] != ELFDATA2MSB) return std::nullopt;
  const ElfBytes elf(bytes, bytes[EI_DATA] == ELFDATA2MSB);

  const uint64_t headerSize = wide ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  if (!elf.Has(0, headerSize)) return std::nullopt;
  // e_shoff is 8 bytes wide in ELF64 and 4 bytes in ELF32. The header check above guarantees these
  // reads are in bounds.
  const uint64_t sectionTable = wide ? elf.Read(offsetof(Elf64_Ehdr, e_shoff), 8) : elf.Read(offsetof(Elf32_Ehdr, e_shoff), 4);
  const uint64_t entrySize = elf.Read(wide ? offsetof(Elf64_Ehdr, e_shentsize) : offsetof(Elf32_Ehdr, e_shentsize), 2);
  const uint64_t count = elf.Read(wide ? offsetof(Elf64_Ehdr, e_shnum) : offsetof(Elf32_Ehdr, e_shnum), 2);
  const uint64_t minimumEntry = wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  // An offset of 0 means the file has no section table. Entries smaller than a section header are
  // rejected, and the whole table must lie inside the file. Both factors are 16-bit, so the
  // product cannot overflow.
  if (sectionTable == 0 || entrySize < minimumEntry || !elf.Has(sectionTable, entrySize * count)) return std::nullopt;

  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t header = sectionTable + i * entrySize;
    const uint64_t type = elf.Read(header + (wide ? offsetof(Elf64_Shdr, sh_type) : offsetof(Elf32_Shdr, sh_type)), 4);
    if (type != SHT_NOTE) continue;
    const uint64_t offset = wide ? elf.Read(header + offsetof(Elf64_Shdr, sh_offset), 8)
                                 : elf.Read(header + offsetof(Elf32_Shdr, sh_offset), 4);
    const uint64_t size = wide ? elf.Read(header + offsetof(Elf64_Shdr, sh_size), 8)
                               : elf.Read(header + offsetof(Elf32_Shdr, sh_size), 4);
    // A note section whose bytes lie outside the file is skipped, and the next section is tried.
    if (!elf.Has(offset, size)) continue;
    // The first matching note found in section order is returned.
    if (auto version = FindVersionNote(elf, offset, size)) return version;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> FindDeviceLibrary() {
  // The loader's own search (LD_LIBRARY_PATH, the program's run path, the cache, the
  // default folders) names the file that programs of this machine get.
  void* handle = ::dlopen(KV520_32_SONAME, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> path;
  link_map* map = nullptr;
  // The path is copied from the loader's link map before dlclose, because l_name belongs to the
  // loader. A null or empty name gives nothing.
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && *map->l_name)
    path = std::filesystem::path(map->l_name);
  ::dlclose(handle);
  return path;
}

bool GetSdkVersionReport(std::string& out, const std::optional<std::filesystem::path>& library) {
  // The output is cleared first, so a false result always leaves it empty.
  out.clear();
  if (!library) return false;
  const auto version = ReadVersionNote(*library);
  if (!version) return false;
  out = Format("文件版本：\t%u.%u.%u.%u\r\n", version->mostSignificant >> 16, version->mostSignificant & 0xFFFF,
               version->leastSignificant >> 16, version->leastSignificant & 0xFFFF);
  return true;
}

}  // namespace kv::sysprobe
