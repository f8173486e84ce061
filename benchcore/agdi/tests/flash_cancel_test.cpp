// Esc while the image writer writes a token: the writer is asked to stop and waited for
// before the token is closed, and the next download runs to its end. Built with
// ThreadSanitizer (with the writer and the device library), which reports any access of
// the token's context or the progress counters that the two threads do not order.
#include <gtest/gtest.h>

#include "benchcore/agdi.h"
#include "benchcore/driver_settings.h"
#include "emulator/testing/token_daemon.h"
#include "recording_host.h"
#include "stored_token_image.h"
#include "vfs/card_type.h"

namespace {

TEST(FlashCancel, EscStopsTheWriterBeforeTheTokenIsClosed) {
  kv::emulator::testing::TokenDaemon daemon(1);
  const std::string card = (daemon.Folder() / "card.kvfs").string();
  KV520::CKV520Vfs image(0);
  ASSERT_EQ(image.NewFile(0x0010, KV520::FILE_TYPE_DATA, 30000), KV520::VFS_OK);
  ASSERT_EQ(image.Save(card.c_str()), KV520::VFS_OK);
  benchcore::DriverSettings settings;
  settings.VirtualCardPath = card;
  settings.RealCard = 1;
  settings.CardPassword = KV520::CardDefaultDevPin(0);
  ASSERT_TRUE(benchcore::WriteSettings(settings));

  agdi_test::RecordingHost host;
  ASSERT_EQ(AG_Init(AG_INIT_INITIALISE, nullptr), 0u);
  // Esc once the writer has written part of the image.
  host.escape = [&host] { return host.progress > 0 && host.progress < 100; };
  ASSERT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr), 0u);
  AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr);
  std::string text = host.Text(AG_MSG_FLASH_TEXT);
  EXPECT_NE(text.find("Download virtual file system into device is terminated!"), std::string::npos) << text;
  EXPECT_EQ(text.find("Flash Write Done"), std::string::npos) << text;

  host.escape = nullptr;
  host.lines.clear();
  ASSERT_EQ(AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr), 0u);
  AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr);
  text = host.Text(AG_MSG_FLASH_TEXT);
  EXPECT_NE(text.find("Flash Write Done: 0 bytes programmed.\n"), std::string::npos) << text;
  const auto stored = kv::tokenforge::testing::StoredTokenImage(daemon.StateDir() / "token-0");
  ASSERT_NE(stored->GetRoot(), nullptr);
  const KV520::CFileHeader* data = stored->FindFile(0x0010);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetSize(), 30000u);
}

}  // namespace
