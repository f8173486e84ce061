// The card-OS tests' recording host, fixture image and call fixture.
#include "card_os_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/text_codec.h"

namespace cardos_test {

using namespace KV520;

CardInput RecordingHost::AskInput(uint32_t length) {
  // The request is recorded before any throw, so asks that threw are counted too.
  inputRequests.push_back(length);
  if (throwOnAsk) throw std::runtime_error("no dialog");
  // Every request that does not throw gets the same preset answer.
  return answer;
}

bool RecordingHost::RandomBytes(std::span<uint8_t> bytes) {
  if (failRandom) return false;
  // Without a counting start, the base host's generator fills the bytes.
  if (!countingRandomFrom) return CCardOsHost::RandomBytes(bytes);
  // The counter is stored back and wraps at 256: starting at 0xFE gives FE FF 00, and the next
  // call continues from 01.
  for (uint8_t& byte : bytes) byte = (*countingRandomFrom)++;
  return true;
}

VfsResult RecordingHost::SaveCard(CDebuggerVfs& card) {
  ++saves;
  // An empty savePath only counts the save and answers VFS_OK without writing a file.
  return savePath.empty() ? VFS_OK : card.Save(savePath.c_str());
}

std::string Gbk(const std::string& utf8) {
  const std::optional<std::string> gbk = kv::platform::Utf8ToGbk(utf8);
  // Text that cannot be converted fails the current test, but an empty string is still returned so
  // the test can go on.
  if (!gbk) ADD_FAILURE() << "not convertible to GBK: " << utf8;
  return gbk.value_or("");
}

std::string ErrorLine(const std::string& name, const std::string& utf8Text) {
  // ErrorLine("_exit", text) gives "*** _exit error :", then the GBK text, then " \n".
  return "*** " + name + " error :" + Gbk(utf8Text) + " \n";
}

namespace {

// On failure the ASSERT_ macros return from this helper only, so the later steps are skipped while
// the calling test continues.
void AddFile(CVirtualFileSystem& image, uint16_t id, uint8_t type, const Bytes& data) {
  CFileHeader* file = nullptr;
  ASSERT_EQ(image.NewFile(id, type, static_cast<uint32_t>(data.size()), &file), VFS_OK);
  ASSERT_EQ(image.WriteFile(file, 0, static_cast<uint32_t>(data.size()), data.data()), VFS_OK);
  ASSERT_EQ(image.CloseFile(file), VFS_OK);
}

Bytes Sequence(uint8_t first, size_t count) {
  Bytes bytes(count);
  // Values wrap: Sequence(0x00, 300) runs 00 to FF, then 00 to 2B.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

}  // namespace

void BuildFixtureImage(CVirtualFileSystem& image) {
  AddFile(image, 0x0007, FILE_TYPE_DATA, Bytes(8, 0x77));
  ASSERT_EQ(image.CreateFolder(0x1000, 4000), VFS_OK);
  // The folder is left entered, so files 0001 to 0006 and folder 2000 are created inside 1000,
  // which stays current for the tests.
  ASSERT_EQ(image.EnterFolder(0x1000), VFS_OK);
  AddFile(image, 0x0001, FILE_TYPE_DATA, Sequence(0x10, 16));
  AddFile(image, 0x0002, FILE_TYPE_DATA, Sequence(0x00, 300));
  AddFile(image, 0x0003, FILE_TYPE_EXE, Sequence(0x30, 32));
  AddFile(image, 0x0004, FILE_TYPE_INTERNAL_EXE, Bytes(8, 0x44));
  AddFile(image, 0x0005, FILE_TYPE_RSA_PRIVATE, Bytes(16, 0x55));
  AddFile(image, 0x0006, FILE_TYPE_RSA_PUBLIC, Bytes(16, 0x66));
  ASSERT_EQ(image.CreateFolder(0x2000, 200), VFS_OK);
}

void WriteNotAnImage(const std::filesystem::path& path) {
  // The stream is a temporary, so the file is closed and flushed at the end of this statement.
  std::ofstream(path, std::ios::binary) << std::string(64, '\x07');
}

Bytes FileBytes(const CVirtualFileSystem& image, uint16_t fileId) {
  const CFileHeader* file = image.FindFile(fileId);
  // A missing file gives an empty vector rather than a test failure.
  if (file == nullptr) return {};
  return Bytes(file->GetData(), file->GetData() + file->GetSize());
}

void CardOsFixture::Place(uint16_t origin, const Bytes& code) {
  // The address wraps at 64 KiB, so code placed past 0xFFFF continues at 0x0000.
  for (size_t i = 0; i < code.size(); ++i) machine->CODE[static_cast<uint16_t>(origin + i)] = code[i];
  // Place only sets PC; nothing runs until Step.
  record.PC = origin;
}

void CardOsFixture::Step(int count) {
  for (int i = 0; i < count; ++i) {
    // PC is masked before each step, as RunToExit does.
    record.PC &= 0xFFFF;
    machine->SimStep(record);
  }
}

uint8_t CardOsFixture::Call(uint16_t address, const Bytes& slots) {
  size_t slot = 0;
  // Slots past the given bytes keep whatever values they already held.
  for (uint8_t value : slots) machine->ParamSlots[slot++] = value;
  // 0x12 is LCALL followed by its big-endian target, three bytes, so a call that returns leaves PC
  // at 0x0103.
  Place(0x0100, {0x12, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)});
  // A single step has to complete the whole call, and the check below verifies this.
  Step();
  EXPECT_EQ(Pc(), 0x0103) << "the call did not continue after the LCALL";
  // The call's status is read from R7.
  return record.R[7];
}

}  // namespace cardos_test
