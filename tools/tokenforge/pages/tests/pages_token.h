// The pages' device-test fixture: kvtokend with one emulated token, the device table
// recording every call, a developer-PIN prompt answered with the card type's default PIN,
// the token's stored files and PC files in a temporary folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/testing/token_daemon.h"
#include "recording_device.h"
#include "stored_token_image.h"
#include "tokenforge/pages/device_api.h"
#include "tokenforge/pages/down_file_logic.h"
#include "vfs/card_type.h"

namespace kv::tokenforge::testing {

using Bytes = std::vector<uint8_t>;

class PagesToken : public ::testing::Test {
 protected:
  // The prompt as a user answers it: `pin` typed and OK, or cancelled when `cancel`.
  DevPinPrompt Prompt(std::string pin = KV520::CardDefaultDevPin(0), bool cancel = false) {
    return [this, pin, cancel](KVContext* context) -> uint32_t {
      ++prompts_;
      if (cancel) return KV_E_DEVPIN_NOT_CHECK;
      uint8_t buffer[24] = {};
      std::copy_n(pin.begin(), std::min<size_t>(pin.size(), 24), buffer);
      return device_.Api().VerifyPin(context, buffer, 24, KV_DEV_PIN);
    };
  }

  // Puts the test program (its input back, then AA BB) into executable file 0001 of the
  // root with the download page's logic; false when SDCC could not build it.
  bool InstallEchoProgram() {
#ifdef KV_ECHO_TAIL_BINARY
    DownFileFields fields;
    fields.pcPath = KV_ECHO_TAIL_BINARY;
    fields.size = ProposedSize(fields.pcPath);
    EXPECT_GT(fields.size, 0u);
    const ActionResult result = DownFileLogic(device_.Api(), Prompt()).Download(fields);
    EXPECT_TRUE(result.succeeded) << result.message;
    device_.Clear();
    return result.succeeded;
#else
    return false;
#endif
  }

  std::filesystem::path PcFile(const std::string& name, const Bytes& content) {
    const std::filesystem::path path = daemon_.Folder() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
    return path;
  }

  static Bytes ReadPcFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // A stored file of the token: its type and data, or a type of -1 when it is missing.
  struct StoredFile {
    int type = -1;
    Bytes data;
  };
  StoredFile Stored(const char* folder, uint16_t id) const {
    std::unique_ptr<KV520::CKV520Vfs> image = StoredTokenImage(daemon_.StateDir() / "token-0");
    if (!image || image->ChangeDir(folder) != KV520::VFS_OK) return {};
    const KV520::CFileHeader* file = image->FindFile(id);
    if (file == nullptr) return {};
    return {file->GetType(), Bytes(file->GetData(), file->GetData() + file->GetSize())};
  }

  emulator::testing::TokenDaemon daemon_;
  RecordingDevice device_;
  int prompts_ = 0;
};

}  // namespace kv::tokenforge::testing
