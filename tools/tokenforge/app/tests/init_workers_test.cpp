// The initialisation workers and the page that starts them, on emulated tokens: the
// device calls each worker makes (the token's command log), its LED handling, and the
// page's checks before any device call.
#include "init_workers.h"

#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "copy_vfs_dialog.h"
#include "page_init.h"
#include "platform/text_codec.h"
#include "token_bench.h"
#include "tokenforge/dev_pin_prompt.h"
#include "tokenforge/messages.h"
#include "tokenforge/testing/modal_driver.h"
#include "tokenforge/testing/test_application.h"
#include "ui/testing/user_input.h"
#include "vfs/card_type.h"
#include "vfs/kv520_vfs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kv::tokenforge {
namespace {

using testing::ModalDriver;
using testing::TokenBench;
using testing::TypeAndAccept;
using ui::testing::ClickWhereDrawn;

const QString kDefaultDevPin = QString::fromLatin1(KV520::CardDefaultDevPin(0));

// "INS P1 P2" of every command from the first LED blink on (the worker's own commands,
// after those of KVOpen).
std::vector<std::string> WorkerCommands(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  bool started = false;
  for (const std::string& line : log) {
    started = started || line.rfind("50 03 05", 0) == 0;
    if (started) out.push_back(line.substr(0, 8) + line.substr(line.rfind(' ')));
  }
  return out;
}

class InitWorkersTest : public testing::WithTestApplication, public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    ResetRememberedDevPin();
  }

  // The token's device info field through a fresh open.
  std::vector<uint8_t> Read(uint32_t code, uint32_t size) {
    KVContext context{};
    uint32_t count = 1;
    EXPECT_EQ(KVEnum(&context, &count), KV_S_SUCCESS);
    EXPECT_EQ(KVOpen(&context), KV_S_SUCCESS);
    std::vector<uint8_t> value(size);
    uint32_t got = 0;
    const uint32_t result = KVControl(&context, code, nullptr, 0, value.data(), size, &got);
    KVClose(&context);
    return result == KV_S_SUCCESS ? value : std::vector<uint8_t>{};
  }

  TokenBench bench_{1};
};

InitOptions FormatOptions() {
  InitOptions options;
  options.atr = QStringLiteral("0123456789ABCDEF");
  options.customerSeed = QStringLiteral("seed-42");
  return options;
}

TEST_F(InitWorkersTest, FormatAsksForThePinRebuildsTheRootAndSetsAtrAndCustomer) {
  ModalDriver driver;
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
  CCopyVfsDialog dialog(FormatOptions());
  EXPECT_EQ(FormatToken(dialog), 0);
  EXPECT_TRUE(driver.Done());
  const std::vector<std::string> expected = {
      "50 03 05 9000",                                  // blink
      "e7 04 00 9000", "e7 02 00 9000",                 // empty, then dongle
      "a4 00 3f 9000", "20 01 00 9000",                 // the root, the typed PIN
      "e4 00 00 9000", "e0 00 00 9000", "20 01 00 9000",  // erase, new root, default PIN
      "20 01 00 9000", "25 00 00 9000",                 // the ATR (after the library's PIN)
      "cb 00 00 9000",                                  // the customer seed
      "50 01 00 9000",                                  // LED on: a single operation
  };
  EXPECT_EQ(WorkerCommands(bench_.Commands(0)), expected);
  const std::vector<uint8_t> atr = Read(KV_GET_DEVICE_ATR, 16);
  EXPECT_EQ(std::string(atr.begin(), atr.end()), "0123456789ABCDEF");
}

TEST_F(InitWorkersTest, FormatWithoutRootSkipsThePromptAndTheErase) {
  TokenBench::RemoveFileSystem();
  InitOptions options = FormatOptions();
  options.atrFlag = 0;
  options.customerFlag = 0;
  CCopyVfsDialog dialog(options);
  EXPECT_EQ(FormatToken(dialog), 0);  // a prompt would wait here for ever
  const std::vector<std::string> commands = WorkerCommands(bench_.Commands(0));
  const std::vector<std::string> expected = {"50 03 05 9000", "e7 04 00 9000", "e7 02 00 9000", "a4 00 3f 6a82",
                                             "e0 00 00 9000", "20 01 00 9000", "50 01 00 9000"};
  EXPECT_EQ(commands, expected);
}

TEST_F(InitWorkersTest, CancelledPromptFailsWithDevPinNotCheckAndStillTurnsTheLedOn) {
  ModalDriver driver;
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { d->reject(); });
  InitOptions options;
  options.mode = kModeMakeEmpty;
  CCopyVfsDialog dialog(options);
  EXPECT_EQ(static_cast<uint32_t>(MakeEmptyToken(dialog)), KV_E_DEVPIN_NOT_CHECK);
  const std::vector<std::string> expected = {"50 03 05 9000", "a4 00 3f 9000", "50 01 00 9000"};
  EXPECT_EQ(WorkerCommands(bench_.Commands(0)), expected);
}

TEST_F(InitWorkersTest, MakeEmptyErasesTheRootAndMarksTheTokenEmptyWithTheLedOffInBatches) {
  ModalDriver driver;
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
  InitOptions options;
  options.mode = kModeMakeEmpty;
  options.batch = 1;  // read by the LED step alone; theBatchMode picks the prompt
  CCopyVfsDialog dialog(options);
  EXPECT_EQ(MakeEmptyToken(dialog), 0);
  const std::vector<std::string> expected = {"50 03 05 9000", "a4 00 3f 9000", "20 01 00 9000",
                                             "e4 00 00 9000", "e7 04 00 9000", "50 02 00 9000"};
  EXPECT_EQ(WorkerCommands(bench_.Commands(0)), expected);
  EXPECT_EQ(Read(KV_GET_DEVICE_TYPE, 1), std::vector<uint8_t>{KV_TOKEN_TYPE_EMPTY});
  // Without a root the first step fails with the library's code.
  EXPECT_EQ(static_cast<uint32_t>(MakeEmptyToken(dialog)), KV_E_FILE_NOT_FOUND);
}

TEST_F(InitWorkersTest, CopyWritesTheImageWithProgressAndRefusesAnUnloadableImage) {
  platform::testing::TempDir temp("tokenforge-image-");
  const std::string image = (temp.Path() / "one-file.kvfs").string();
  {
    KV520::CKV520Vfs vfs(0);
    KV520::CFileHeader* file = nullptr;
    ASSERT_EQ(vfs.AddFile(0x0001, FILE_TYPE_DATA, 3000, &file), KV520::VFS_OK);
    std::fill_n(file->GetData(), 3000, 0x5A);
    ASSERT_EQ(vfs.Save(image.c_str()), KV520::VFS_OK);
  }
  InitOptions options;
  options.mode = kModeCopyImage;
  options.atrFlag = 0;
  options.customerFlag = 0;
  options.imagePath = QString::fromStdString(image);
  ModalDriver driver;
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
  CCopyVfsDialog dialog(options);
  EXPECT_EQ(CopyImageToToken(dialog), 0);
  EXPECT_EQ(dialog.Progress()->value(), 100);
  const std::vector<std::string> commands = WorkerCommands(bench_.Commands(0));
  // The file is created and its 3000 bytes written as 1019 + 1019 + 962.
  const auto startsWith = [](const char* ins) { return [ins](const std::string& c) { return c.rfind(ins, 0) == 0; }; };
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), startsWith("e1")), 1);
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), startsWith("d6")), 3);
  EXPECT_EQ(commands.back(), "50 01 00 9000");

  const size_t before = bench_.Commands(0).size();
  CCopyVfsDialog missing(InitOptions{QStringLiteral("/nonexistent/image.kvfs"), 0, kModeCopyImage, 0, {}, 0, {}});
  EXPECT_EQ(CopyImageToToken(missing), kImageNotLoaded);
  const std::vector<std::string> after = bench_.Commands(0);
  // Open, blink, select, PIN, LED: nothing erased or written.
  for (size_t i = before; i < after.size(); ++i) EXPECT_TRUE(after[i].rfind("e4", 0) != 0) << after[i];
  EXPECT_EQ(after.back().substr(0, 8), "50 01 00");
}

// The ATR and the seed go to the token as their GBK bytes, so their lengths are counted in
// those bytes (a Chinese character takes two), and a text with a character GBK cannot hold
// (which would go as a '?') is refused naming those characters. Options that cannot be
// used are refused before any device call: the format and the copy send nothing, not even
// the first blink.
TEST_F(InitWorkersTest, AtrAndSeedAreMeasuredInTheBytesSentAndRefusedBeforeAnyDeviceCall) {
  const QString kAtr = QStringLiteral("ATR输入不正确");
  const QString kSeed = QStringLiteral("请输入客户号种子码");
  const auto seedHolds = [](const char* named) {
    return QStringLiteral("客户号种子码中有GBK无法表示的字符，不能发送给加密锁：") + QString::fromUtf8(named);
  };
  const auto atrHolds = [](const char* named) {
    return QStringLiteral("ATR中有GBK无法表示的字符，不能发送给加密锁：") + QString::fromUtf8(named);
  };
  const QChar lone[] = {QChar(u'x'), QChar(0xD800), QChar(u'y')};
  struct Case {
    const char* name;
    QString atr;
    QString seed;
    std::optional<QString> refusal;
  };
  const Case cases[] = {
      {"16 Latin characters", QStringLiteral("0123456789ABCDEF"), QStringLiteral("s"), std::nullopt},
      {"17 Latin characters", QStringLiteral("0123456789ABCDEFG"), QStringLiteral("s"), kAtr},
      {"8 Chinese characters, 16 bytes", QStringLiteral("一二三四五六七八"), QStringLiteral("s"), std::nullopt},
      {"9 Chinese characters, 18 bytes", QStringLiteral("一二三四五六七八九"), QStringLiteral("s"), kAtr},
      {"15 Latin and 1 Chinese, 17 bytes", QStringLiteral("0123456789ABCDE一"), QStringLiteral("s"), kAtr},
      {"no ATR", QString(), QStringLiteral("s"), kAtr},
      {"seed of 128 Chinese characters, 256 bytes", QStringLiteral("A"), QString(128, QChar(0x79CD)), std::nullopt},
      {"seed of 129 Chinese characters, 258 bytes", QStringLiteral("A"), QString(129, QChar(0x79CD)), kSeed},
      {"seed of 255 Latin and 1 Chinese, 257 bytes", QStringLiteral("A"), QString(255, 'x') + QChar(0x79CD), kSeed},
      {"no seed", QStringLiteral("A"), QString(), kSeed},
      {"seed of Hangul, an emoji and Latin", QStringLiteral("A"), QStringLiteral("한국😀abc"),
       seedHolds("한\u00A0(U+D55C)、국\u00A0(U+AD6D)、😀\u00A0(U+1F600)")},
      {"seed of such characters alone, each named once", QStringLiteral("A"), QStringLiteral("😀한😀한"),
       seedHolds("😀\u00A0(U+1F600)、한\u00A0(U+D55C)")},
      {"seed of Chinese and a lone combining mark", QStringLiteral("A"), QStringLiteral("种子\u0301"),
       seedHolds("\u25CC\u0301\u00A0(U+0301)")},
      {"seed with a lone surrogate", QStringLiteral("A"), QString(lone, 3), seedHolds("U+D800")},
      {"seed too long and of such characters", QStringLiteral("A"), QString(300, QChar(0xD55C)),
       seedHolds("한\u00A0(U+D55C)")},
      {"ATR of Latin and Hangul", QStringLiteral("3B한"), QStringLiteral("s"), atrHolds("한\u00A0(U+D55C)")},
      {"ATR of an emoji alone", QStringLiteral("😀"), QStringLiteral("s"), atrHolds("😀\u00A0(U+1F600)")},
      {"both: the seed is named first", QStringLiteral("😀"), QStringLiteral("국"), seedHolds("국\u00A0(U+AD6D)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitOptions options;
    options.atr = c.atr;
    options.customerSeed = c.seed;
    EXPECT_EQ(InitOptionsRefusal(options), c.refusal);
    options.atrFlag = 0;  // a box that is not set takes no text into account
    options.customerFlag = 0;
    EXPECT_EQ(InitOptionsRefusal(options), std::nullopt);
    if (!c.refusal) continue;
    options.atrFlag = options.customerFlag = 1;
    const size_t before = bench_.Commands(0).size();
    for (int mode : {kModeFormat, kModeCopyImage}) {
      options.mode = mode;
      options.imagePath = QStringLiteral("/nonexistent/image.kvfs");
      CCopyVfsDialog dialog(options);
      EXPECT_EQ(static_cast<uint32_t>(mode == kModeFormat ? FormatToken(dialog) : CopyImageToToken(dialog)),
                KV_E_INVALID_PARAMETER)
          << mode;
    }
    EXPECT_EQ(bench_.Commands(0).size(), before);
  }
}

TEST_F(InitWorkersTest, NoTokenIsMinusOne) {
  bench_.Unplug(0);
  CCopyVfsDialog dialog(FormatOptions());
  EXPECT_EQ(FormatToken(dialog), kNoToken);
}

class PageInitTest : public InitWorkersTest {
 protected:
  PageInitTest() {
    page_.show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&page_));
  }

  // Clicks "初始化", answers the developer-PIN prompt with the default PIN and answers the
  // messages shown.
  QStringList StartWithTheDefaultPin() {
    ModalDriver driver;
    driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
    driver.AcceptMessage();
    EXPECT_TRUE(ClickWhereDrawn(page_.StartButton()));
    EXPECT_TRUE(driver.Done());
    return driver.Messages();
  }

  CPageInit page_;
};

TEST_F(PageInitTest, AtrOfSixteenCharactersIsTakenAndSeventeenRefusedBeforeAnyDeviceCall) {
  page_.SeedEdit()->setText(QStringLiteral("seed"));
  page_.AtrEdit()->setText(QStringLiteral("0123456789ABCDEFG"));
  const size_t before = bench_.Commands(0).size();
  ModalDriver driver;
  driver.AcceptMessage();
  page_.OnStart();
  EXPECT_EQ(driver.Messages(), QStringList{QStringLiteral("ATR输入不正确")});
  EXPECT_EQ(bench_.Commands(0).size(), before);

  page_.AtrEdit()->setText(QStringLiteral("0123456789ABCDEF"));
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { TypeAndAccept(d->PinEdit(), kDefaultDevPin); });
  driver.AcceptMessage();
  page_.OnStart();
  EXPECT_EQ(driver.Messages().back(), QStringLiteral("初始化完毕！"));
}

// The ATR typed as a user types it: nine Chinese characters are 18 bytes and refused before
// anything is sent, once or as a batch; eight are the 16 bytes the token then holds.
TEST_F(PageInitTest, AChineseAtrIsCountedInItsBytes) {
  ASSERT_TRUE(ClickWhereDrawn(page_.SeedEdit()));
  ui::testing::TypeText(page_.SeedEdit(), QStringLiteral("种子"));
  ASSERT_TRUE(ClickWhereDrawn(page_.AtrEdit()));
  ui::testing::TypeText(page_.AtrEdit(), QStringLiteral("一二三四五六七八九"));
  ASSERT_EQ(page_.AtrEdit()->text(), QStringLiteral("一二三四五六七八九"));
  const size_t before = bench_.Commands(0).size();
  for (bool batch : {false, true}) {
    if (batch) {
      ASSERT_TRUE(ClickWhereDrawn(page_.BatchBox(), Qt::LeftButton, QPoint(6, page_.BatchBox()->height() / 2)));
    }
    ASSERT_EQ(page_.BatchBox()->isChecked(), batch);
    ModalDriver driver;
    driver.AcceptMessage().CancelUnexpected();  // a prompt or a batch run: the refusal came too late
    ASSERT_TRUE(ClickWhereDrawn(page_.StartButton()));
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.Messages(), QStringList{QStringLiteral("ATR输入不正确")}) << batch;
    EXPECT_EQ(driver.Unexpected(), QStringList{}) << batch;
    EXPECT_EQ(bench_.Commands(0).size(), before) << batch;
  }
  ASSERT_TRUE(ClickWhereDrawn(page_.BatchBox(), Qt::LeftButton, QPoint(6, page_.BatchBox()->height() / 2)));

  QTest::keyClick(page_.AtrEdit(), Qt::Key_Backspace);
  EXPECT_EQ(StartWithTheDefaultPin(), QStringList{QStringLiteral("初始化完毕！")});
  const std::vector<uint8_t> atr = Read(KV_GET_DEVICE_ATR, 16);
  EXPECT_EQ(std::string(atr.begin(), atr.end()), platform::Utf16ToGbk(u"一二三四五六七八"));
}

// A seed pasted with characters GBK cannot hold would burn the customer number of a text
// with '?' in their place (two seeds of such characters alone the same number), and the
// page would say all went well. It is refused before anything is sent, once or as a batch,
// naming those characters; the token keeps its customer number. A Chinese seed is burnt
// from its GBK bytes.
TEST_F(PageInitTest, ASeedGbkCannotHoldIsRefusedBeforeAnythingIsSent) {
  ASSERT_TRUE(ClickWhereDrawn(page_.AtrEdit()));
  QTest::keyClicks(page_.AtrEdit(), QStringLiteral("3B"));
  const std::vector<uint8_t> customer = Read(KV_GET_CUSTOMER_NAME, 4);
  const size_t before = bench_.Commands(0).size();
  struct Case {
    QString pasted;
    QString named;
  };
  const Case cases[] = {
      {QStringLiteral("한국😀abc"), QStringLiteral("한\u00A0(U+D55C)、국\u00A0(U+AD6D)、😀\u00A0(U+1F600)")},
      {QStringLiteral("한국😀"), QStringLiteral("한\u00A0(U+D55C)、국\u00A0(U+AD6D)、😀\u00A0(U+1F600)")},
      {QStringLiteral("😀😀"), QStringLiteral("😀\u00A0(U+1F600)")},
  };
  for (const Case& c : cases) {
    for (bool batch : {false, true}) {
      SCOPED_TRACE(c.pasted.toStdString() + (batch ? " as a batch" : " once"));
      page_.BatchBox()->setChecked(batch);
      QGuiApplication::clipboard()->setText(c.pasted);
      ASSERT_TRUE(ClickWhereDrawn(page_.SeedEdit()));
      page_.SeedEdit()->selectAll();
      QTest::keyClick(page_.SeedEdit(), Qt::Key_V, Qt::ControlModifier);
      ASSERT_EQ(page_.SeedEdit()->text(), c.pasted);
      ModalDriver driver;
      driver.AcceptMessage().CancelUnexpected();  // a prompt or a batch run: the refusal came too late
      ASSERT_TRUE(ClickWhereDrawn(page_.StartButton()));
      EXPECT_TRUE(driver.Done());
      EXPECT_EQ(driver.Messages(),
                QStringList{QStringLiteral("客户号种子码中有GBK无法表示的字符，不能发送给加密锁：") + c.named});
      EXPECT_EQ(driver.Unexpected(), QStringList{});
      EXPECT_EQ(bench_.Commands(0).size(), before);
    }
  }
  page_.BatchBox()->setChecked(false);
  EXPECT_EQ(Read(KV_GET_CUSTOMER_NAME, 4), customer);

  // 种子码 in GBK: D6 D6 D7 D3 C2 EB.
  page_.SeedEdit()->clear();
  ASSERT_TRUE(ClickWhereDrawn(page_.SeedEdit()));
  ui::testing::TypeText(page_.SeedEdit(), QStringLiteral("种子码"));
  EXPECT_EQ(StartWithTheDefaultPin(), QStringList{QStringLiteral("初始化完毕！")});
  const std::vector<uint8_t> burnt = Read(KV_GET_CUSTOMER_NAME, 4);
  EXPECT_NE(burnt, customer);
  TokenBench::WithDefaultDevPin([](KVContext* context) {
    const uint8_t gbk[] = {0xD6, 0xD6, 0xD7, 0xD3, 0xC2, 0xEB};
    EXPECT_EQ(KVControl(context, KV_SET_CUSTOMER_NAME, gbk, sizeof gbk, nullptr, 0, nullptr), KV_S_SUCCESS);
  });
  EXPECT_EQ(Read(KV_GET_CUSTOMER_NAME, 4), burnt);  // the same seed bytes, the same number
}

// The seed field holds what the token takes, 256 GBK bytes: of 200 Chinese characters typed
// it keeps 128, which the page then accepts; after one Latin character, 127 and one more
// Latin character.
TEST_F(PageInitTest, TheSeedFieldKeepsWhatFitsInTheBytesSent) {
  const QChar seed(0x79CD);  // 种
  struct Case {
    const char* name;
    QString typed;
    QString kept;
  };
  const Case cases[] = {
      {"200 Chinese characters", QString(200, seed), QString(128, seed)},
      {"1 Latin, 200 Chinese, 2 Latin", QStringLiteral("x") + QString(200, seed) + QStringLiteral("yz"),
       QStringLiteral("x") + QString(127, seed) + QStringLiteral("y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_.SeedEdit()->clear();
    ASSERT_TRUE(ClickWhereDrawn(page_.SeedEdit()));
    ui::testing::TypeText(page_.SeedEdit(), c.typed);
    EXPECT_EQ(page_.SeedEdit()->text(), c.kept);
    InitOptions options = page_.TakeFields();
    options.atr = QStringLiteral("A");
    EXPECT_EQ(InitOptionsRefusal(options), std::nullopt);
  }
}

TEST_F(PageInitTest, EmptySeedIsRefusedButMakeEmptyIgnoresBothOptions) {
  ModalDriver driver;
  driver.AcceptMessage();
  page_.OnStart();  // both boxes checked, both texts empty
  EXPECT_EQ(driver.Messages(), QStringList{QStringLiteral("请输入客户号种子码")});

  QTest::mouseClick(page_.ModeRadio(kModeMakeEmpty), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_FALSE(page_.AtrBox()->isEnabled());
  EXPECT_FALSE(page_.SeedEdit()->isEnabled());
  driver.Then<CCheckDevPwd>([](CCheckDevPwd* d) { d->reject(); });
  driver.AcceptMessage();
  page_.OnStart();
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(driver.Messages().size(), 2);
  EXPECT_EQ(driver.Messages().back(), QStringLiteral("初始化KV520操作失败, 错误信息：%1!")
                                          .arg(DeviceErrorText(KV_E_DEVPIN_NOT_CHECK)));

  QTest::mouseClick(page_.ModeRadio(kModeCopyImage), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_TRUE(page_.PathEdit()->isEnabled());
  page_.SeedEdit()->setText(QStringLiteral("seed"));
  page_.AtrBox()->setChecked(false);
  driver.AcceptMessage();
  page_.OnStart();
  EXPECT_EQ(driver.Messages().back(), QStringLiteral("请输入虚拟文件系统文件路径！"));
}

}  // namespace
}  // namespace kv::tokenforge
