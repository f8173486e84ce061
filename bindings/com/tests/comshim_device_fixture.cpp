// The device tests' fixture and helpers.
#include "comshim_device_fixture.h"

#include <cstring>

#include "emulator/card_file_system.h"

namespace comshim_test {

// Returns an empty pointer if creation failed. If enumeration finds other than one token, the
// EXPECTs record it, but Open(0) is still tried.
ComPtr<IKV520> ComshimDeviceTest::OpenedObject() {
  ComPtr<IKV520> object = NewObject();
  if (!object) return object;
  LONG count = 0;
  EXPECT_EQ(object->Enum(&count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(object->Open(0), S_OK);
  return object;
}

// Reads the state folder anew on each call, so a test calls it again after a change to see what
// the daemon stored.
kv::emulator::TokenHardware ComshimDeviceTest::Hardware() const {
  return kv::emulator::LoadOrCreateHardware(daemon_.StateDir() / "token-0");
}

// Each call opens a fresh view of the state folder. It gives nullopt when no root exists, when the
// directory cannot be selected, or when the file is absent; otherwise it returns a copy of the
// file's bytes.
std::optional<Bytes> ComshimDeviceTest::StoredFile(const char* path, std::uint16_t id) const {
  kv::emulator::CardFileSystem stored(daemon_.StateDir() / "token-0");
  if (!stored.HasRoot() || stored.Image().ChangeDir(path) != KV520::VFS_OK) return std::nullopt;
  const KV520::CFileHeader* file = stored.Image().FindFile(id);
  if (file == nullptr) return std::nullopt;
  return Bytes(file->GetData(), file->GetData() + file->GetSize());
}

void MakeByteArray(VARIANT* v, const Bytes& bytes, VARTYPE vt) {
  MakeArray(v, vt, static_cast<ULONG>(bytes.size()));
  if (!bytes.empty()) std::memcpy(v->parray->pvData, bytes.data(), bytes.size());
}

// Non-array variants, null arrays and arrays of wider elements all give an empty result.
Bytes BytesOf(VARIANT* v) {
  if ((v->vt & VT_ARRAY) == 0 || v->parray == nullptr || v->parray->cbElements != 1) return {};
  const auto* data = static_cast<const std::uint8_t*>(v->parray->pvData);
  return Bytes(data, data + CountSafeArrayElements(v->parray).value_or(0));
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each byte is seed + 29·i taken mod 256, e.g. Pattern(3, 7) = 07 24 41.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 29);
  return data;
}

}  // namespace comshim_test
