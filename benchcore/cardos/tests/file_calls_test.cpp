// The file calls through the trap, one sequence on one card: statuses in R7, handles and
// records in 8051 memory, and exactly one output line per failed call that prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_os_test_support.h"
#include "platform/testing/temp_dir.h"

namespace {

using namespace KV520;
using cardos_test::Bytes;
using cardos_test::CardOsFixture;
using cardos_test::ErrorLine;

// Handles go to XDATA 0x0500; records and buffers lie at XDATA 0x0600.

struct Step {
  // The label that SCOPED_TRACE shows when a check of this step fails.
  const char* what;
  // The trap address of the call, such as 0xFF21 for the opens below.
  uint16_t call;
  // The parameter bytes handed to the call, built by the helpers below.
  std::vector<uint8_t> slots;
  // The value f.Call must return.
  uint8_t status;
  std::string line;         // expected output line ("" none), as name + UTF-8 text
  // An expected 0xEE means the call must leave untouched the marker that Run stores there.
  int handle = -1;          // expected handle at XDATA 0x0500 after the call, -1: not checked
};

// Joins groups of bytes into one slot list, in order, so ID, size and pointer parts can be written
// apart.
std::vector<uint8_t> Slots(std::initializer_list<std::initializer_list<uint8_t>> parts) {
  std::vector<uint8_t> slots;
  for (auto part : parts) slots.insert(slots.end(), part.begin(), part.end());
  return slots;
}

// The slots of an open are the file ID big-endian, then a pointer of type 0x01 to XDATA 0x0500,
// where the handle goes. For example, Open(0x0001) gives 00 01 01 05 00.
std::vector<uint8_t> Open(uint16_t id) { return Slots({{uint8_t(id >> 8), uint8_t(id)}, {0x01, 0x05, 0x00}}); }
// Create slots are the ID and size big-endian, the type and the mode, then the same handle
// pointer. For example, Create(0x0030, 20, 1, 0) gives 00 30 00 14 01 00 01 05 00.
std::vector<uint8_t> Create(uint16_t id, uint16_t size, uint8_t type, uint8_t mode) {
  return Slots({{uint8_t(id >> 8), uint8_t(id), uint8_t(size >> 8), uint8_t(size), type, mode}, {0x01, 0x05, 0x00}});
}
// Read and write slots are the handle, a big-endian offset, a one-byte length, and a pointer
// (type, big-endian address) to the buffer, by default XDATA 0x0600.
std::vector<uint8_t> Transfer(uint8_t handle, uint16_t offset, uint8_t length, uint8_t type = 0x01,
                              uint16_t address = 0x0600) {
  return {handle, uint8_t(offset >> 8), uint8_t(offset), length, type, uint8_t(address >> 8), uint8_t(address)};
}
// A pointer of type 0x01 to the info record at XDATA 0x0600.
const std::vector<uint8_t> kInfoRecord = {0x01, 0x06, 0x00};

class FileCalls : public ::testing::Test {
 protected:
  // Each test gets a fresh image, saved into its own temporary folder and loaded into the
  // fixture's card with folder 1000 current.
  void SetUp() override {
    CKV520Vfs image(0);
    cardos_test::BuildFixtureImage(image);
    ASSERT_EQ(image.Save(path.c_str()), VFS_OK);
    ASSERT_EQ(f.card.Load(path.c_str()), VFS_OK);
    ASSERT_EQ(f.card.ChangeDir("\\1000"), VFS_OK);
  }

  // Runs the call and checks its status, its handle and the one line it printed, if any.
  void Run(const Step& step) {
    SCOPED_TRACE(step.what);
    // The 0xEE marker tells a call that writes no handle apart from one that writes any handle
    // value.
    f.machine->XDATA[0x0500] = 0xEE;
    // Only lines printed after this point belong to the step, so output from earlier steps is not
    // counted again.
    const size_t linesBefore = f.host.lines.size();
    EXPECT_EQ(f.Call(step.call, step.slots), step.status);
    std::vector<std::string> expected;
    if (!step.line.empty()) {
      // The expected line is split at its first colon into the call name and the text for
      // ErrorLine, so "_read/_write:..." gives the name "_read/_write".
      const size_t colon = step.line.find(':');
      expected.push_back(ErrorLine(step.line.substr(0, colon), step.line.substr(colon + 1)));
    }
    EXPECT_EQ(std::vector<std::string>(f.host.lines.begin() + linesBefore, f.host.lines.end()), expected);
    // A handle of -1 skips this check.
    if (step.handle >= 0) {
      EXPECT_EQ(f.machine->XDATA[0x0500], step.handle);
    }
  }

  // The members are initialised in declaration order, so dir exists before path is built from it.
  kv::platform::testing::TempDir dir;
  std::string path = (dir.Path() / "card.kvfs").string();
  CardOsFixture f;
};

TEST_F(FileCalls, OneSequenceOnOneCard) {
  // The steps run in order on one card and depend on one another. The three opens fill the table,
  // the closes free it, and the creates see the slots those closes left.
  const std::vector<Step> steps = {
      {"open takes the last free slot", 0xFF21, Open(0x0001), 0, "", 2},
      {"then the next", 0xFF21, Open(0x0002), 0, "", 1},
      {"then the first", 0xFF21, Open(0x0003), 0, "", 0},
      {"the table is full", 0xFF21, Open(0x0006), 7, "_read:文件打开个数已达上限", 0xEE},
      {"an open file gives its handle again", 0xFF21, Open(0x0001), 0, "", 2},
      {"create mode 2 of an open file skips the size check", 0xFF20, Create(0x0002, 100, 1, 2), 0, "", 1},
      {"executables are not read", 0xFF23, Transfer(0, 0, 4), 6, "_read/_write:文件访问失败"},
      {"but written", 0xFF24, Transfer(0, 0, 4), 0, ""},
      {"a read past the end", 0xFF23, Transfer(2, 0xFFF8, 10), 9, "_read/_write:文件读写越界"},
      {"a read inside", 0xFF23, Transfer(2, 12, 4), 0, ""},
      {"close of a handle beyond the table never prints", 0xFF22, {5}, 8, ""},
      {"close", 0xFF22, {0}, 0, ""},
      {"close of a free slot", 0xFF22, {0}, 0, ""},
      {"read of a free slot", 0xFF23, Transfer(0, 0, 1), 8, "_read/_write:无效的文件句柄"},
      {"write of a free slot", 0xFF24, Transfer(0, 0, 1), 8, "_read/_write:无效的文件句柄"},
      {"close", 0xFF22, {1}, 0, ""},
      {"close", 0xFF22, {2}, 0, ""},
      {"mode 2 with another size", 0xFF20, Create(0x0002, 100, 1, 2), 11, "_create:文件存在但长度不匹配", 0xEE},
      {"mode 2 with another type", 0xFF20, Create(0x0002, 300, 0, 2), 10, "_create:文件存在但类型不匹配"},
      {"mode 2 of a missing file", 0xFF20, Create(0x0030, 20, 1, 2), 5, "_create:文件没找到"},
      {"mode 0 creates a missing file in the first free slot", 0xFF20, Create(0x0030, 20, 1, 0), 0, "", 0},
      {"mode 1 of an existing ID", 0xFF20, Create(0x0030, 20, 1, 1), 13, "_create:文件或子目录已存在"},
      {"mode 3", 0xFF20, Create(0x0031, 20, 1, 3), 2, "_create:无效的参数"},
      {"a file of the root is not in the current folder", 0xFF21, Open(0x0007), 5, "_read:文件没找到"},
      {"a handle pointer into program memory opens nothing", 0xFF21,
       Slots({{0x00, 0x01}, {0xFF, 0x05, 0x00}}), 3, "_read:无效的地址"},
      {"nor creates anything", 0xFF20, Slots({{0x00, 0x32, 0x00, 0x08, 1, 1}, {0x00, 0x00, 0xFF}}), 3,
       "_create:无效的地址"},
      {"a refused source writes nothing", 0xFF24, Transfer(0, 0, 8, 0x00, 0x00F8), 3, "_read/_write:无效的地址"},
  };
  for (const Step& step : steps) Run(step);

  // These are bytes 12-15 of file 0x0001, which "a read inside" put at XDATA 0x0600 through handle
  // 2.
  EXPECT_EQ(Bytes(f.machine->XDATA.begin() + 0x0600, f.machine->XDATA.begin() + 0x0604),
            (Bytes{0x1C, 0x1D, 0x1E, 0x1F}));
  // The refused pointers took no slot and created no file: two slots are still free.
  EXPECT_EQ(f.card.GetOpenFiles()[0], f.card.FindFile(0x0030));
  EXPECT_EQ(f.card.GetOpenFiles()[1], nullptr);
  EXPECT_EQ(f.card.GetOpenFiles()[2], nullptr);
  EXPECT_EQ(f.card.FindFile(0x0032), nullptr);
  // "but written" ran before "a read inside" filled 0x0600, so zeros went to offsets 0-3 while
  // byte 4 keeps the image's 0x34.
  const Bytes executable = cardos_test::FileBytes(f.card, 0x0003);  // took four zero bytes of XDATA
  EXPECT_EQ(Bytes(executable.begin(), executable.begin() + 5), (Bytes{0, 0, 0, 0, 0x34}));
}

TEST_F(FileCalls, FileInfoRecordInAndOut) {
  // The record is the ID big-endian, the type, and the size big-endian. The type byte 0xAA and
  // size 0xBBCC are markers that show whether a call wrote them.
  const Bytes record = {0x01, 0x2C, 0xAA, 0xBB, 0xCC};
  auto place = [&](uint16_t id) {
    std::copy(record.begin(), record.end(), f.machine->XDATA.begin() + 0x0600);
    f.machine->XDATA[0x0600] = uint8_t(id >> 8);
    f.machine->XDATA[0x0601] = uint8_t(id);
  };
  auto stored = [&] { return Bytes(f.machine->XDATA.begin() + 0x0600, f.machine->XDATA.begin() + 0x0605); };

  place(0x0002);
  Run({"a 300-byte data file", 0xFF25, kInfoRecord, 0, ""});
  // File 0x0002 gives type 0x01 and size 0x012C, that is 300.
  EXPECT_EQ(stored(), (Bytes{0x00, 0x02, 0x01, 0x01, 0x2C}));
  place(0x0003);
  Run({"an executable", 0xFF25, kInfoRecord, 0, ""});
  // File 0x0003 gives type 0x00 and size 0x0020, that is 32.
  EXPECT_EQ(stored(), (Bytes{0x00, 0x03, 0x00, 0x00, 0x20}));
  place(0x0777);
  Run({"a missing file", 0xFF25, kInfoRecord, 5, "_get_file_info:文件没找到"});
  // A missing ID leaves both markers, so a failed lookup writes nothing.
  EXPECT_EQ(stored(), (Bytes{0x07, 0x77, 0xAA, 0xBB, 0xCC}));
  place(0x2000);
  Run({"a folder", 0xFF25, kInfoRecord, 5, "_get_file_info:文件没找到"});
  // A record in program memory is read, then its write is refused.
  f.machine->CODE[0x4000] = 0x00;
  f.machine->CODE[0x4001] = 0x01;
  // The slots are a pointer of type 0xFF to CODE 0x4000, where ID 0x0001 was stored.
  Run({"a record in program memory", 0xFF25, {0xFF, 0x40, 0x00}, 3, "_get_file_info:无效的地址"});
  Run({"a record past internal memory", 0xFF25, {0x00, 0x00, 0xFB}, 3, "_get_file_info:无效的地址"});
}

TEST_F(FileCalls, EveryFileCallOfACardWithoutTreeAnswersOneWithTheLoadsText) {
  const std::string broken = (dir.Path() / "broken.kvfs").string();
  cardos_test::WriteNotAnImage(broken);
  // After this failed load, every file call returns status 1.
  ASSERT_NE(f.card.Load(broken.c_str()), VFS_OK);
  // The info record at XDATA 0x0600 names file 0x0001 for the _get_file_info step.
  f.machine->XDATA[0x0600] = 0x00;
  f.machine->XDATA[0x0601] = 0x01;
  // Only _close returns status 1 without printing. _create and _open must also leave the 0xEE
  // marker.
  for (const Step& step : std::vector<Step>{
           {"_create", 0xFF20, Create(0x0030, 20, 1, 0), 1, "_create:无效的文件格式", 0xEE},
           {"_open", 0xFF21, Open(0x0001), 1, "_read:无效的文件格式", 0xEE},
           {"_close", 0xFF22, {0}, 1, ""},
           {"_read", 0xFF23, Transfer(0, 0, 1), 1, "_read/_write:无效的文件格式"},
           {"_write", 0xFF24, Transfer(0, 0, 1), 1, "_read/_write:无效的文件格式"},
           {"_get_file_info", 0xFF25, kInfoRecord, 1, "_get_file_info:无效的文件格式"},
       }) {
    Run(step);
  }
}

}  // namespace
