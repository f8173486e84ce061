// The device library's version read from the note in its file; damaged files give no
// version and never a read outside the file.
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "fixture_tree.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

using platform::testing::TempDir;

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Appends `value` in `width` bytes of the given byte order.
void Put(std::string& out, uint64_t value, int width, bool bigEndian) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (bigEndian ? width - 1 - i : i);
    out += static_cast<char>(value >> shift & 0xFF);
  }
}

// A minimal 32-bit ELF file: header, one note section, its section header.
std::string Elf32WithNote(bool bigEndian, uint32_t nameSize, const std::string& name, uint32_t ms, uint32_t ls) {
  std::string note;
  Put(note, nameSize, 4, bigEndian);
  Put(note, 8, 4, bigEndian);
  Put(note, 1, 4, bigEndian);
  note += name;
  note.resize((note.size() + 3) & ~std::size_t{3}, '\0');
  Put(note, ms, 4, bigEndian);
  Put(note, ls, 4, bigEndian);

  std::string file = "\x7f" "ELF";
  file += static_cast<char>(ELFCLASS32);
  file += static_cast<char>(bigEndian ? ELFDATA2MSB : ELFDATA2LSB);
  file += '\x01';
  file.resize(EI_NIDENT, '\0');
  const uint32_t noteOffset = sizeof(Elf32_Ehdr);
  const uint32_t sectionTable = noteOffset + static_cast<uint32_t>(note.size());
  Put(file, ET_DYN, 2, bigEndian);
  Put(file, EM_386, 2, bigEndian);
  Put(file, 1, 4, bigEndian);
  Put(file, 0, 4, bigEndian);             // entry
  Put(file, 0, 4, bigEndian);             // program headers
  Put(file, sectionTable, 4, bigEndian);  // section headers
  Put(file, 0, 4, bigEndian);             // flags
  Put(file, sizeof(Elf32_Ehdr), 2, bigEndian);
  Put(file, 0, 2, bigEndian);
  Put(file, 0, 2, bigEndian);
  Put(file, sizeof(Elf32_Shdr), 2, bigEndian);
  Put(file, 1, 2, bigEndian);  // one section
  Put(file, 0, 2, bigEndian);
  file += note;
  Put(file, 0, 4, bigEndian);  // name
  Put(file, SHT_NOTE, 4, bigEndian);
  Put(file, 0, 4, bigEndian);
  Put(file, 0, 4, bigEndian);
  Put(file, noteOffset, 4, bigEndian);
  Put(file, note.size(), 4, bigEndian);
  Put(file, 0, 4, bigEndian);
  Put(file, 0, 4, bigEndian);
  Put(file, 4, 4, bigEndian);
  Put(file, 0, 4, bigEndian);
  return file;
}

TEST(SdkVersion, TheBuiltLibraryCarriesItsVersion) {
  const auto version = ReadVersionNote(KV520_32_PATH);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->mostSignificant, 1u << 16);  // 1.0
  EXPECT_EQ(version->leastSignificant, 0u);       // 0.0
  std::string out = "old";
  ASSERT_TRUE(GetSdkVersionReport(out, std::filesystem::path(KV520_32_PATH)));
  EXPECT_EQ(out, "文件版本：\t1.0.0.0\r\n");
}

TEST(SdkVersion, ReadsNotesInEitherByteOrderAndWidth) {
  TempDir dir;
  for (const bool bigEndian : {false, true}) {
    WriteAll(dir.Path() / "lib.so", Elf32WithNote(bigEndian, 6, std::string("KV520", 6), 2u << 16 | 7, 3u << 16 | 1234));
    std::string out;
    ASSERT_TRUE(GetSdkVersionReport(out, dir.Path() / "lib.so")) << bigEndian;
    EXPECT_EQ(out, "文件版本：\t2.7.3.1234\r\n");
  }
}

TEST(SdkVersion, AFileWithoutTheNoteHasNoVersion) {
  TempDir dir;
  WriteAll(dir.Path() / "other.so", Elf32WithNote(false, 4, std::string("GNU", 4), 1, 1));
  std::string out = "old";
  EXPECT_FALSE(GetSdkVersionReport(out, dir.Path() / "other.so"));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(ReadVersionNote("/proc/self/exe"));  // this test program: an ELF file without it
  EXPECT_FALSE(GetSdkVersionReport(out, std::nullopt));
  EXPECT_FALSE(GetSdkVersionReport(out, dir.Path() / "missing.so"));
  EXPECT_FALSE(GetSdkVersionReport(out, dir.Path()));  // a folder
}

TEST(SdkVersion, DamagedFilesGiveNoVersionAndNoCrash) {
  TempDir dir;
  const std::filesystem::path file = dir.Path() / "damaged.so";
  const std::string good = Elf32WithNote(false, 6, std::string("KV520", 6), 1, 1);
  // Every truncation of a sound file.
  for (std::size_t length = 0; length < good.size(); ++length) {
    WriteAll(file, good.substr(0, length));
    EXPECT_FALSE(ReadVersionNote(file)) << length;
  }
  // A note whose name size runs past its section, a section past the file's end.
  WriteAll(file, Elf32WithNote(false, 0xFFFFFFF0, std::string("KV520", 6), 1, 1));
  EXPECT_FALSE(ReadVersionNote(file));
  std::string pastEnd = good;
  pastEnd[pastEnd.size() - 24] = '\x7f';  // sh_offset of the note section
  WriteAll(file, pastEnd);
  EXPECT_FALSE(ReadVersionNote(file));
  // Random bytes behind a valid identification.
  std::mt19937 random(520);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = good.substr(0, EI_NIDENT);
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(random());
    WriteAll(file, bytes);
    EXPECT_FALSE(ReadVersionNote(file));
  }
}

}  // namespace
}  // namespace kv::sysprobe
