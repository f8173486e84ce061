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
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "benchcore/agdi.h"
#include "platform/testing/temp_dir.h"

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
    if (library != nullptr) ::dlclose(library);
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
