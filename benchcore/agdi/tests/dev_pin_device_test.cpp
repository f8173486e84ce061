// A developer PIN with Chinese characters, set on a folder in the image manager, goes into
// an emulated token with the flash download and verifies from the setup dialog's "Verify"
// and from the next download: every program sends a PIN as the same (GBK) bytes.
#include <gtest/gtest.h>

#include <string>

#include "benchcore/agdi.h"
#include "benchcore/driver_settings.h"
#include "cardshelf/folder_tree.h"
#include "dialogs/setup_logic.h"
#include "emulator/testing/token_daemon.h"
#include "recording_host.h"
#include "setup_services.h"
#include "vfs/card_type.h"
#include "vfs/kv520_vfs.h"

namespace {

// Runs a flash download (without program bytes) and answers its output.
std::string FlashDownload(agdi_test::RecordingHost& host) {
  host.lines.clear();
  if (AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr) != 0) return "preparation failed";
  AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr);
  return host.Text(AG_MSG_FLASH_TEXT) + host.Text(AG_MSG_OUTPUT_TEXT);
}

TEST(DeveloperPinText, APinSetInTheImageManagerVerifiesFromTheDebugDriver) {
  kv::emulator::testing::TokenDaemon daemon(1);
  // Twelve Chinese characters: 24 GBK bytes, the whole developer PIN (36 bytes as UTF-8).
  const std::string pin = "口令口令口令口令口令口令";
  const std::string card = (daemon.Folder() / "card.kvfs").string();
  KV520::CKV520Vfs image(0);
  KV520::CFolderHeader& root = *image.GetRoot();
  const kv::cardshelf::FolderPins shown = kv::cardshelf::ReadFolderPins(root);
  ASSERT_TRUE(kv::cardshelf::StoreFolderPins(root, shown, {pin, shown.userPin}));
  ASSERT_EQ(image.Save(card.c_str()), KV520::VFS_OK);

  benchcore::DriverSettings settings{card, "\\", "0001", 1, KV520::CardDefaultDevPin(0)};
  ASSERT_TRUE(benchcore::WriteSettings(settings));
  agdi_test::RecordingHost host;
  ASSERT_EQ(AG_Init(AG_INIT_INITIALISE, nullptr), 0u);
  std::string output = FlashDownload(host);  // the token's root now has the image's PINs
  ASSERT_NE(output.find("Flash Write Done"), std::string::npos) << output;

  // "Verify" in the setup dialog, with the PIN as its field keeps it.
  benchcore::CDriverSetupServices services;
  int count = 0;
  ASSERT_EQ(services.EnumDevices(count), KV_S_SUCCESS);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(benchcore::dialogs::CutPin(pin), pin);
  EXPECT_EQ(services.VerifyDevPin(1, benchcore::dialogs::CutPin(pin)), KV_S_SUCCESS);
  EXPECT_EQ(services.VerifyDevPin(1, "口令") & 0xFFFFFF00u, KV_E_INCORRECT_PIN);

  // The next download verifies the PIN of the settings first.
  settings.CardPassword = pin;
  ASSERT_TRUE(benchcore::WriteSettings(settings));
  output = FlashDownload(host);
  EXPECT_NE(output.find("Flash Write Done"), std::string::npos) << output;
}

}  // namespace
