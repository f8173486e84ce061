// The format step's developer PIN: the card type's default unless the settings file names
// another, and the worker verifies the one the settings give.
#include "format_pin_setting.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "copy_vfs_dialog.h"
#include "page_init.h"
#include "platform/testing/settings_folder_cases.h"
#include "platform/unique_fd.h"
#include "platform/testing/temp_dir.h"
#include "settings_home.h"
#include "token_bench.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "ui/testing/user_input.h"
#include "vfs/card_type.h"

namespace kv::tokenforge {
namespace {

DevPinBytes PinOf(const char* text) {
  DevPinBytes pin{};
  std::memcpy(pin.data(), text, std::strlen(text));
  return pin;
}

TEST(FormatPinSetting, DefaultUnlessTheSettingNamesAnotherOfAtMostTwentyFourBytes) {
  struct Case {
    const char* text;
    std::optional<DevPinBytes> pin;
  };
  const Case cases[] = {
      {"", PinOf(KV520::CardDefaultDevPin(0))},
      {"[Other]\nDeveloperPin=1\n", PinOf(KV520::CardDefaultDevPin(0))},
      {"[Format]\nDeveloperPin = 12345\n", PinOf("12345")},
      {"[format]\ndeveloperpin=123456789012345678901234\n", PinOf("123456789012345678901234")},
      {"[Format]\nDeveloperPin=1234567890123456789012345\n", std::nullopt},
      // The PIN is the value's GBK bytes: twelve Chinese characters fill its 24 bytes.
      {"[Format]\nDeveloperPin=口令\n", PinOf("\xBF\xDA\xC1\xEE")},
      {"[Format]\nDeveloperPin=口令口令口令口令口令口令\n",
       PinOf("\xBF\xDA\xC1\xEE\xBF\xDA\xC1\xEE\xBF\xDA\xC1\xEE\xBF\xDA\xC1\xEE\xBF\xDA\xC1\xEE\xBF\xDA\xC1\xEE")},
      {"[Format]\nDeveloperPin=口令口令口令口令口令口令1\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDevPinFromSettings(c.text), c.pin) << c.text;
}

// A PIN planted in a settings folder that another user owns or may write in is not used:
// the format step gets none, as for a settings file it cannot read.
TEST(FormatPinSetting, APinOfAFolderOthersControlIsNotUsed) {
  for (const auto& c : platform::testing::SettingsFolderCases()) {
    SCOPED_TRACE(c.name);
    platform::testing::TempDir config("tokenforge-config-");
    platform::testing::ScopedEnv home("XDG_CONFIG_HOME", config.Path().string());
    std::filesystem::create_directory(config.Path() / "kv520");
    std::ofstream(config.Path() / "kv520" / "tokenforge.ini") << "[Format]\nDeveloperPin=planted\n";
    c.Apply(config.Path() / "kv520");
    EXPECT_EQ(FormatDevPin(), c.Trusted() ? std::optional<DevPinBytes>(PinOf("planted")) : std::nullopt);
  }
}

TEST(FormatPinSetting, FormatVerifiesThePinOfTheSettingsFile) {
  testing::TestApplication();
  testing::SettingsHome settings("[Format]\nDeveloperPin=not-the-default\n");
  testing::TokenBench bench(1);
  testing::TokenBench::RemoveFileSystem();  // no root: no prompt
  InitOptions options;
  options.atrFlag = 0;
  options.customerFlag = 0;
  CCopyVfsDialog dialog(options);
  // The new root carries the default PIN, so the configured one is refused.
  EXPECT_EQ(static_cast<uint32_t>(FormatToken(dialog)) & 0xFFFFFF00u, KV_E_INCORRECT_PIN);
}

// A settings folder the kit refuses (others may write in it, and it has no sticky bit): the
// format reads its PIN setting before anything else, so clicking "初始化" sends nothing to a
// token whose root it would otherwise have erased, and says that it failed.
TEST(FormatPinSetting, ARefusedSettingsFolderSendsNothingToTheToken) {
  testing::TestApplication();
  testing::SettingsHome settings("[Format]\nDeveloperPin=1234\n", std::filesystem::perms(0775));
  testing::TokenBench bench(1);
  CPageInit page;
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.SeedEdit()));
  QTest::keyClicks(page.SeedEdit(), QStringLiteral("seed"));
  ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.AtrEdit()));
  QTest::keyClicks(page.AtrEdit(), QStringLiteral("ATR"));
  const std::vector<std::string> before = bench.Commands(0);

  testing::ModalDriver driver;
  driver.AcceptMessage().CancelUnexpected();
  ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.StartButton()));
  EXPECT_TRUE(driver.Done());
  // The failure's text first, then why: the folder and what is wrong with it.
  ASSERT_EQ(driver.Messages().size(), 1);
  const QString message = driver.Messages().front();
  EXPECT_TRUE(message.startsWith(OperationFailedText(QStringLiteral("初始化KV520"), KV_E_INVALID_PARAMETER) + "\n"))
      << message.toStdString();
  EXPECT_NE(message.indexOf(QString::fromStdString("the settings folder cannot be used: " + settings.Folder().string())),
            -1)
      << message.toStdString();
  EXPECT_EQ(driver.Unexpected(), QStringList{});  // no developer-PIN prompt either
  EXPECT_EQ(bench.Commands(0), before);
}

// A developer PIN of 25 bytes, in Tokenforge's settings (the format's PIN) or in the device
// library's (the set-ATR PIN), stops a format or an image copy started on the page before
// anything is sent; the message names the file and the key after the failure's text.
TEST(FormatPinSetting, AnUnusablePinSettingIsNamedAndNothingIsSent) {
  testing::TestApplication();
  const std::string tooLong = "DeveloperPin=" + std::string(25, '4') + "\n";
  struct Case {
    const char* name;
    const char* file;
    std::string ini;
    int mode;
    const char* operation;
    const char* reason;
  };
  const Case cases[] = {
      {"format, tokenforge.ini", "tokenforge.ini", "[Format]\n" + tooLong, kModeFormat, "初始化KV520",
       "[Format] DeveloperPin is 25 bytes long; a developer PIN has at most 24"},
      {"format, kv520_32.ini", "kv520_32.ini", "[KVControl]\n" + tooLong, kModeFormat, "初始化KV520",
       "[KVControl] DeveloperPin is 25 bytes long; a developer PIN has at most 24"},
      {"copy, kv520_32.ini", "kv520_32.ini", "[KVControl]\n" + tooLong, kModeCopyImage, "从虚拟文件系统复制KV520",
       "[KVControl] DeveloperPin is 25 bytes long; a developer PIN has at most 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SettingsHome settings("");
    std::ofstream(settings.Folder() / c.file) << c.ini;
    testing::TokenBench bench(1);
    CPageInit page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    if (c.mode == kModeCopyImage) {
      ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.ModeRadio(kModeCopyImage), Qt::LeftButton, QPoint(6, 6)));
      ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.PathEdit()));
      QTest::keyClicks(page.PathEdit(), QStringLiteral("/nonexistent/image.kvfs"));
    }
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.SeedEdit()));
    QTest::keyClicks(page.SeedEdit(), QStringLiteral("seed"));
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.AtrEdit()));
    QTest::keyClicks(page.AtrEdit(), QStringLiteral("ATR"));
    const std::vector<std::string> before = bench.Commands(0);

    testing::ModalDriver driver;
    if (c.mode == kModeCopyImage) driver.Then<CCopyVfsDialog>([](CCopyVfsDialog*) {});  // the copy's own dialog
    driver.AcceptMessage().CancelUnexpected();
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.StartButton()));
    EXPECT_TRUE(driver.Done());
    const QString path = QString::fromStdString((settings.Folder() / c.file).string());
    EXPECT_EQ(driver.Messages(),
              QStringList{OperationFailedText(QString::fromUtf8(c.operation), KV_E_INVALID_PARAMETER) + "\n" + path +
                          ": " + QString::fromUtf8(c.reason)});
    EXPECT_EQ(driver.Unexpected(), QStringList{});
    EXPECT_EQ(bench.Commands(0), before);
  }
}


// A FIFO at tokenforge.ini is no settings file: the format says so ("not a regular file")
// without opening it, which could hold the program up, and sends nothing to the token.
TEST(FormatPinSetting, AFifoAtTheSettingsFileIsNamedNotOpenedAndNothingIsSent) {
  testing::TestApplication();
  testing::SettingsHome settings("");
  const std::filesystem::path fifo = settings.Folder() / "tokenforge.ini";
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const platform::UniqueFd opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_TRUE(opens);
  ASSERT_GE(::inotify_add_watch(opens.Get(), fifo.c_str(), IN_OPEN), 0);
  testing::TokenBench bench(1);
  CPageInit page;
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  for (QCheckBox* box : {page.CustomerBox(), page.AtrBox()})
    ASSERT_TRUE(ui::testing::ClickWhereDrawn(box, Qt::LeftButton, QPoint(6, box->height() / 2)));
  const std::vector<std::string> before = bench.Commands(0);

  testing::ModalDriver driver;
  driver.AcceptMessage().CancelUnexpected();
  ASSERT_TRUE(ui::testing::ClickWhereDrawn(page.StartButton()));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(driver.Messages(), QStringList{OperationFailedText(QStringLiteral("初始化KV520"), KV_E_INVALID_PARAMETER) +
                                           "\ncannot read " + QString::fromStdString(fifo.string()) +
                                           ": not a regular file"});
  EXPECT_EQ(driver.Unexpected(), QStringList{});
  EXPECT_EQ(bench.Commands(0), before);
  char events[256];
  EXPECT_EQ(::read(opens.Get(), events, sizeof events), -1) << "the FIFO was opened";
}

// The device library verifies its own PIN setting (kv520_32.ini) before it sets the ATR:
// one it would refuse (more than 24 bytes) stops the format and the image copy before
// anything is sent, not after the erase.
TEST(FormatPinSetting, ADeviceLibrarySettingItWouldRefuseSendsNothing) {
  testing::TestApplication();
  testing::SettingsHome settings("");
  std::ofstream(settings.Folder() / "kv520_32.ini") << "[KVControl]\nDeveloperPin=" << std::string(25, '4') << "\n";
  testing::TokenBench bench(1);
  InitOptions options;
  options.atr = QStringLiteral("ATR");
  options.customerSeed = QStringLiteral("seed");
  options.imagePath = QStringLiteral("/nonexistent/image.kvfs");
  const std::vector<std::string> before = bench.Commands(0);
  testing::ModalDriver driver;
  driver.CancelUnexpected();  // a developer-PIN prompt would mean the erase is on its way
  for (int mode : {kModeFormat, kModeCopyImage}) {
    options.mode = mode;
    CCopyVfsDialog dialog(options);
    EXPECT_EQ(static_cast<uint32_t>(mode == kModeFormat ? FormatToken(dialog) : CopyImageToToken(dialog)),
              KV_E_INVALID_PARAMETER)
        << mode;
  }
  EXPECT_EQ(bench.Commands(0), before);
  EXPECT_EQ(driver.Unexpected(), QStringList{});
  options.atrFlag = 0;  // without the ATR the library's setting plays no part
  options.mode = kModeFormat;
  testing::TokenBench::RemoveFileSystem();  // no root: no prompt
  CCopyVfsDialog dialog(options);
  EXPECT_EQ(FormatToken(dialog), 0);
}

}  // namespace
}  // namespace kv::tokenforge
