// The fixture of the device tests: the module loaded as a client loads it and a kvtokend
// serving one emulated token, with helpers for byte-array VARIANTs and for what the token
// keeps in its state folder (its hardware data and the files it stored).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comshim_client.h"
#include "emulator/testing/token_daemon.h"
#include "emulator/token_hardware.h"
#include "platform/testing/temp_dir.h"

namespace comshim_test {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kDefaultUserPin = "40961375";
inline const std::string kDefaultDevPin = "409613754096137540961375";

// A customer seed whose SHA-256 digest begins with four zero bytes: the customer number it
// gives is 0, which the emulated token refuses with 6F 00, a status word the library passes
// on unnamed.
inline const std::string kSeedOfCustomerZero = "status-6f00-seed-00443363ba";

// A device library code as the HRESULT the class returns for it.
inline HRESULT Hr(std::uint32_t code) { return static_cast<HRESULT>(code); }

class ComshimDeviceTest : public ComshimTest {
 protected:
  // A new object that enumerated the one token and opened it (slot 0).
  ComPtr<IKV520> OpenedObject();

  // The token's hardware data as the daemon keeps it.
  kv::emulator::TokenHardware Hardware() const;
  // The data of file `id` in directory `path` ("\\" or "\\0001") as the token stored it;
  // nothing when there is no such file.
  std::optional<Bytes> StoredFile(const char* path, std::uint16_t id) const;

  // The library's settings come from a folder of the test's own, not the user's.
  kv::platform::testing::TempDir config_{"comshim-config-"};
  kv::platform::testing::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path().string()};
  kv::emulator::testing::TokenDaemon daemon_{1};
};

// Fills `v` with a new one-dimensional array of `vt` (VT_UI1 or VT_I1) holding `bytes`.
void MakeByteArray(VARIANT* v, const Bytes& bytes, VARTYPE vt = VT_UI1);
// The elements of the byte array in `v`.
Bytes BytesOf(VARIANT* v);
Bytes BytesOf(const std::string& text);
// `n` bytes of a pattern that differs for each `seed`.
Bytes Pattern(std::size_t n, std::uint8_t seed);

}  // namespace comshim_test
