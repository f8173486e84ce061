// A full-capacity token image built from a seed, and a tree comparison.
#include "full_capacity_image.h"

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>

#include "vfs/card_type.h"

namespace kv::tokenforge::testing {
namespace {

// Token space a file takes besides its data. The writer's progress total counts the same 16 per
// file, and FillWithFiles keeps this much free for every file still to come.
constexpr uint32_t kFileHeader = 16;

// Only the low 8 bits of each draw are used, one draw per byte, so the same seed and the same
// order of calls give the same bytes.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Any builder call that does not return VFS_OK aborts the test with a logic_error, so no test runs
// on a smaller image than intended.
void Require(KV520::VfsResult result, const char* what) {
  if (result != KV520::VFS_OK) throw std::logic_error(std::string("building the test image: ") + what);
}

// The data is drawn after the caller has chosen the ID, type and size. An empty file draws nothing
// and skips the copy.
void AddFile(KV520::CKV520Vfs& image, std::mt19937& rng, uint16_t id, uint32_t type, uint32_t size) {
  KV520::CFileHeader* file = nullptr;
  Require(image.AddFile(id, type, size, &file), "file");
  const std::vector<uint8_t> data = RandomBytes(rng, size);
  if (size != 0) std::copy(data.begin(), data.end(), file->GetData());
}

// Fills the current folder with `count` files of random types and sizes whose last one
// takes the folder's free space exactly. IDs are idBase + 0, 1, ...
void FillWithFiles(KV520::CKV520Vfs& image, std::mt19937& rng, uint16_t idBase, uint32_t count) {
  // Worked example: free 1000 and count 10. For the first file, share = 1000 / 10 - 16 = 84, so
  // the size is rng % 127, capped at 1000 - 160 = 840. The cap leaves 16 bytes for this file and
  // each one after it, so the last file's free - 16 never goes below 0 data bytes.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t free = image.GetCurrentFolder()->GetFreeSize();
    const uint32_t left = count - i;  // files still to come, this one included
    uint32_t size = free - kFileHeader;  // the last file
    if (left > 1) {
      // When the free space per file is 16 bytes or less, share is 0 and rng % 1 gives an empty
      // file.
      const uint32_t share = free / left > kFileHeader ? free / left - kFileHeader : 0;
      size = std::min(static_cast<uint32_t>(rng() % (share * 3 / 2 + 1)), free - kFileHeader * left);
    }
    // Types are rng() % 5, so 0 to 4. This draw comes after the size draw.
    AddFile(image, rng, static_cast<uint16_t>(idBase + i), rng() % 5, size);
  }
}

void CreateFolder(KV520::CKV520Vfs& image, std::mt19937& rng, uint16_t id, uint32_t size) {
  const std::vector<uint8_t> userPin = RandomBytes(rng, KV520::CardUserPinLength(0));
  const std::vector<uint8_t> devPin = RandomBytes(rng, KV520::CardDevPinLength(0));
  Require(image.CreateFolder(id, size, nullptr, userPin.data(), devPin.data()), "folder");
}

void CompareFolders(const KV520::CFolderHeader& expected, const KV520::CFolderHeader& actual, const std::string& path,
                    std::vector<std::string>& differences) {
  if (expected.GetFreeSize() != actual.GetFreeSize())
    differences.push_back(path + ": free " + std::to_string(actual.GetFreeSize()) + ", expected " +
                          std::to_string(expected.GetFreeSize()));
  // Each side's buffer takes its own PIN length, so PINs of different lengths also count as a
  // difference.
  std::vector<uint8_t> a(expected.GetUserPinLength()), b(actual.GetUserPinLength());
  expected.GetUserPin(a.data());
  actual.GetUserPin(b.data());
  if (a != b) differences.push_back(path + ": user PIN differs");
  a.assign(expected.GetDevPinLength(), 0);
  b.assign(actual.GetDevPinLength(), 0);
  expected.GetDevPin(a.data());
  actual.GetDevPin(b.data());
  if (a != b) differences.push_back(path + ": developer PIN differs");

  // Children are keyed by ID, so their order in the lists does not matter. With duplicate IDs,
  // only the last one in a list is compared.
  std::map<uint16_t, const KV520::CUnknownHeader*> wanted, found;
  for (auto* c = expected.GetFirstChild(); c; c = c->GetNext()) wanted[c->GetId()] = c;
  for (auto* c = actual.GetFirstChild(); c; c = c->GetNext()) found[c->GetId()] = c;
  for (const auto& [id, entry] : wanted) {
    char name[8];
    // An ID prints as four upper-case hex digits: child 0x0D21 of the root gives the path
    // 3F00\0D21.
    std::snprintf(name, sizeof name, "%04X", id);
    const std::string childPath = path + "\\" + name;
    const auto it = found.find(id);
    if (it == found.end()) {
      differences.push_back(childPath + ": missing");
      continue;
    }
    if (entry->IsFolder() != it->second->IsFolder()) {
      differences.push_back(childPath + ": folder and file differ");
    } else if (entry->IsFolder()) {
      CompareFolders(static_cast<const KV520::CFolderHeader&>(*entry),
                     static_cast<const KV520::CFolderHeader&>(*it->second), childPath, differences);
    } else {
      const auto& e = static_cast<const KV520::CFileHeader&>(*entry);
      const auto& f = static_cast<const KV520::CFileHeader&>(*it->second);
      if (e.GetType() != f.GetType()) differences.push_back(childPath + ": type differs");
      // Data is compared only when the sizes match, so reading the actual file over the expected
      // size stays inside it.
      if (e.GetSize() != f.GetSize())
        differences.push_back(childPath + ": size " + std::to_string(f.GetSize()) + ", expected " +
                              std::to_string(e.GetSize()));
      else if (!std::equal(e.GetData(), e.GetData() + e.GetSize(), f.GetData()))
        differences.push_back(childPath + ": data differs");
    }
    // Matched entries are removed, so whatever is left in found after the loop exists only in the
    // actual tree.
    found.erase(it);
  }
  for (const auto& [id, entry] : found) {
    char name[8];
    std::snprintf(name, sizeof name, "%04X", id);
    differences.push_back(path + "\\" + name + ": not in the image");
  }
}

}  // namespace

std::unique_ptr<KV520::CKV520Vfs> FullCapacityImage(uint32_t seed) {
  std::mt19937 rng(seed);
  auto image = std::make_unique<KV520::CKV520Vfs>(0);
  const std::vector<uint8_t> rootUser = RandomBytes(rng, 8), rootDev = RandomBytes(rng, 24);
  image->GetRoot()->SetUserPin(rootUser.data());
  image->GetRoot()->SetDevPin(rootDev.data());

  // Each top folder's sub-folders are created and filled before its own files, so the top folder's
  // fill gets what is left after the two 4000-byte allocations.
  for (uint16_t top = 1; top <= 3; ++top) {
    // Shift binds tighter than |, so top 2 gives 0x0D20 and its sub-folders 0x0D21 and 0x0D22.
    const uint16_t topId = static_cast<uint16_t>(0x0D00 | top << 4);
    CreateFolder(*image, rng, topId, 15000);
    Require(image->EnterFolder(topId), "enter");
    for (uint16_t sub = 1; sub <= 2; ++sub) {
      const uint16_t subId = static_cast<uint16_t>(topId | sub);
      CreateFolder(*image, rng, subId, 4000);
      Require(image->EnterFolder(subId), "enter");
      // For sub-folder 0x0D11, 0xD110 & 0x0FF0 gives 0x0110, so its files are 0xC110 to 0xC119.
      FillWithFiles(*image, rng, static_cast<uint16_t>(0xC000 | ((subId << 4) & 0x0FF0)), 10);
      Require(image->ChangeDir(".."), "up");
    }
    FillWithFiles(*image, rng, static_cast<uint16_t>(0xE000 | top << 8), 16);
    Require(image->ChangeDir(".."), "up");
  }
  // The fixed root files come before the last fill, so the 20 random files take the root's
  // remaining space. 60 + 48 + 4 + 20 gives the 132 files.
  AddFile(*image, rng, 0xAB0C, KV520::FILE_TYPE_DATA, 1500);
  AddFile(*image, rng, 0x0001, KV520::FILE_TYPE_DATA, 2038);
  AddFile(*image, rng, 0x0002, KV520::FILE_TYPE_EXE, 2039);
  AddFile(*image, rng, 0x0003, KV520::FILE_TYPE_DATA, 0);
  FillWithFiles(*image, rng, 0xF000, 20);
  return image;
}

std::vector<std::string> TreeDifferences(const KV520::CKV520Vfs& expected, const KV520::CKV520Vfs& actual) {
  std::vector<std::string> differences;
  // Two images without a tree count as equal. Only a single missing tree gives a line.
  if (!expected.GetRoot() || !actual.GetRoot()) {
    if (expected.GetRoot() != actual.GetRoot()) differences.push_back("one of the images has no tree");
    return differences;
  }
  // CompareFolders checks only the children's IDs, so the roots' own IDs are compared here.
  if (expected.GetRoot()->GetId() != actual.GetRoot()->GetId()) differences.push_back("root IDs differ");
  CompareFolders(*expected.GetRoot(), *actual.GetRoot(), "3F00", differences);
  return differences;
}

}  // namespace kv::tokenforge::testing
