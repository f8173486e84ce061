// The driver's own dialogs when its host answers none: Qt windows, run modally on the
// host's thread inside the host's QApplication. The driver is loaded as the IDE loads it.
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

#include "benchcore/agdi.h"
#include "platform/testing/temp_dir.h"
#include "ui/testing/user_input.h"
#include "vfs/kv520_vfs.h"

namespace {

using kv::platform::testing::ScopedEnv;
using kv::platform::testing::TempDir;

// Presses the button with `text` of the modal dialog the next call opens, after `look`.
void AnswerModal(const QString& button, std::function<void(QDialog*)> look = {}) {
  QTimer::singleShot(0, [button, look] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    if (look) look(dialog);
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == button) return b->click();
    }
    dialog->reject();
  });
}

intptr_t Send(void*, uint32_t, uintptr_t, intptr_t) { return 0; }
void Post(void*, uint32_t, uintptr_t, intptr_t) {}

class DriverWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    library = ::dlopen(BENCHCORE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    dllUv3Cap = reinterpret_cast<uint32_t (*)(uint32_t, void*)>(::dlsym(library, "DllUv3Cap"));
    agInit = reinterpret_cast<uint32_t (*)(uint16_t, void*)>(::dlsym(library, "AG_Init"));
    ASSERT_TRUE(dllUv3Cap != nullptr && agInit != nullptr);
    agInit(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, &window);  // no dialog answers: its own windows
    agInit(AG_INIT_ITEM | AG_ITEM_MENU, &menu);
  }
  void TearDown() override {
    if (library == nullptr) return;
    if (agInit != nullptr) agInit(AG_INIT_ITEM | AG_ITEM_HOST_WINDOW, nullptr);  // the window goes with the test
    ::dlclose(library);
  }

  TempDir config;
  ScopedEnv configHome{"XDG_CONFIG_HOME", config.Path().string()};
  void* library = nullptr;
  uint32_t (*dllUv3Cap)(uint32_t, void*) = nullptr;
  uint32_t (*agInit)(uint16_t, void*) = nullptr;
  AgHostWindow window{nullptr, Send, Post, nullptr, nullptr, nullptr};
  AgMenuEntry* menu = nullptr;
};

TEST_F(DriverWindows, TheSetupPageShowsTheSetupDialogAndOkKeepsTheOptions) {
  char options[AG_OPTION_TEXT_SIZE] = "-S3 -B9600 -O512";
  AgSetupRecord record{};
  record.options = options;
  QString shownPath;
  AnswerModal("OK", [&](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "KV520 Virtual File System Config");
    shownPath = dialog->findChildren<QLineEdit*>().front()->text();
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
      if (edit->text() == "0001") edit->setText("00ab");  // the file ID, shown in upper case
    }
  });
  EXPECT_EQ(dllUv3Cap(1, &record), 1u);
  EXPECT_STREQ(options, "-S3 -B9600 -O512");
  // The first load made the default image and named it in the settings; OK wrote them.
  EXPECT_EQ(shownPath.toStdString(), (config.Path() / "kv520" / "KV520.kvfs").string());
  std::ifstream ini(config.Path() / "kv520" / "KV520.ini");
  const std::string text((std::istreambuf_iterator<char>(ini)), {});
  EXPECT_NE(text.find("FileID=00AB"), std::string::npos) << text;

  AnswerModal("Cancel");
  EXPECT_EQ(dllUv3Cap(1, &record), 0u);
}

// An option text that fills the host's buffer to its last byte is ended there, as
// EnumUv351 ends it, before it is read: an option the bytes after the buffer would finish
// is not taken, and the host gets its text back ended whether the dialog ends with OK or
// Cancel.
TEST_F(DriverWindows, AnOptionTextFillingItsBufferIsEndedBeforeItIsRead) {
  struct {
    char options[AG_OPTION_TEXT_SIZE];
    char after[4];
  } host;
  const std::string filled = "-S3" + std::string(AG_OPTION_TEXT_SIZE - 5, ' ') + "-O";
  ASSERT_EQ(filled.size(), sizeof host.options);
  const struct {
    uint32_t code;
    const char* button;
    uint32_t result;
    std::string text;
  } cases[] = {
      {1, "OK", 1, "-S3 -B115200 -O1792"},  // not -O512
      {110, "OK", 1, "-S3 -B115200 -O1792"},
      {1, "Cancel", 0, filled.substr(0, AG_OPTION_TEXT_SIZE - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.button);
    std::memcpy(host.options, filled.data(), filled.size());
    std::memcpy(host.after, "512", 4);
    AgSetupRecord record{};
    record.options = host.options;
    AnswerModal(c.button);
    EXPECT_EQ(dllUv3Cap(c.code, &record), c.result);
    ASSERT_NE(std::memchr(host.options, '\0', sizeof host.options), nullptr);
    EXPECT_EQ(std::string(host.options), c.text);
  }
}

std::string Contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "modify" with the image program registered for image files (here a stand-in that puts an
// edited image in place, as the image manager saves one), then Cancel: the card holds the
// edited image, so the program's _exit saves the edit, not the card from before it.
TEST_F(DriverWindows, ModifyThenCancelKeepsTheEditsThroughExit) {
  using ProgramFn = uint32_t (*)(uint16_t, uint32_t, uint16_t*);
  using MemoryFn = uint16_t (*)(uint16_t, uint8_t*, AgAddress*, uint32_t);
  const auto goStep = reinterpret_cast<ProgramFn>(::dlsym(library, "AG_GoStep"));
  const auto memAcc = reinterpret_cast<MemoryFn>(::dlsym(library, "AG_MemAcc"));
  ASSERT_TRUE(goStep != nullptr && memAcc != nullptr);
  ASSERT_EQ(agInit(AG_INIT_INITIALISE, nullptr), 0u);  // loads the card from the default image
  const std::filesystem::path image = config.Path() / "kv520" / "KV520.kvfs";
  ASSERT_TRUE(std::filesystem::exists(image));

  // The edited image: the default one with a data file 0B01 holding eight bytes.
  TempDir programs;
  KV520::CKV520Vfs edited;
  ASSERT_EQ(edited.Load(image.c_str()), KV520::VFS_OK);
  ASSERT_EQ(edited.NewFile(0x0B01, KV520::FILE_TYPE_DATA, 8), KV520::VFS_OK);
  const std::filesystem::path editedImage = programs.Path() / "edited.kvfs";
  ASSERT_EQ(edited.Save(editedImage.c_str()), KV520::VFS_OK);
  const std::string editedBytes = Contents(editedImage);
  ASSERT_NE(editedBytes, Contents(image));

  const auto script = [&](const char* name, const std::string& body) {
    std::ofstream(programs.Path() / name) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(programs.Path() / name, std::filesystem::perms::owner_all);
  };
  script("xdg-mime", "[ \"$*\" = 'query default application/x-kvvfs-document' ] && echo kv-editor.desktop\n");
  script("image-editor", "cp '" + editedImage.string() + "' \"$1\"\n");
  std::filesystem::create_directories(programs.Path() / "applications");
  std::ofstream(programs.Path() / "applications" / "kv-editor.desktop")
      << "[Desktop Entry]\nType=Application\nName=Editor\nExec=image-editor %f\n";
  const char* oldPath = std::getenv("PATH");
  ScopedEnv path("PATH", programs.Path().string() + ":" + (oldPath != nullptr ? oldPath : "/usr/bin:/bin"));
  ScopedEnv dataHome("XDG_DATA_HOME", programs.Path().string());
  ScopedEnv dataDirs("XDG_DATA_DIRS", (programs.Path() / "none").string());

  bool clicked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* modify = dialog->findChild<QPushButton*>("button5019");
    auto* cancel = dialog->findChild<QPushButton*>("button2");
    ASSERT_TRUE(modify != nullptr && cancel != nullptr);
    clicked = kv::ui::testing::ClickWhereDrawn(modify);  // returns when the editor has ended
    EXPECT_TRUE(kv::ui::testing::ClickWhereDrawn(cancel));
  });
  const std::string settingsBefore = Contents(config.Path() / "kv520" / "KV520.ini");
  char options[AG_OPTION_TEXT_SIZE] = "-S1";
  AgSetupRecord record{};
  record.options = options;
  EXPECT_EQ(dllUv3Cap(1, &record), 0u);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(Contents(image), editedBytes);
  EXPECT_EQ(Contents(config.Path() / "kv520" / "KV520.ini"), settingsBefore);

  // LCALL 0xFF01 (_exit); SJMP $.
  uint8_t program[] = {0x12, 0xFF, 0x01, 0x80, 0xFE};
  AgAddress where{};
  where.address = AG_SPACE_CODE;
  ASSERT_EQ(memAcc(AG_MEM_WRITE, program, &where, sizeof program), AG_MEM_OK);
  goStep(AG_GO, 0, nullptr);
  EXPECT_EQ(Contents(image), editedBytes);
  KV520::CKV520Vfs saved;
  ASSERT_EQ(saved.Load(image.c_str()), KV520::VFS_OK);
  EXPECT_NE(saved.FindFile(0x0B01), nullptr);
}

TEST_F(DriverWindows, TheModelessDialogShowsNothing) {
  ASSERT_NE(menu, nullptr);
  ASSERT_STREQ(menu[1].text, "Modeless Dialog");
  const int before = QApplication::topLevelWidgets().size();
  menu[1].Routine(&menu[1]);
  menu[1].Routine(&menu[1]);
  EXPECT_EQ(menu[1].dialog->window, 0u);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

}  // namespace
