// Start-up: the desktop registration, the command line and the recent files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "cardshelf/document.h"
#include "cardshelf/file_type_registration.h"
#include "cardshelf/recent_files.h"
#include "cardshelf_app.h"
#include "main_frame.h"
#include "platform/registry.h"
#include "platform/testing/temp_dir.h"
#include "scripted_user.h"
#include "tree_dialog.h"
#include "ui/testing/user_input.h"

namespace kv::cardshelf {
namespace {

// A start with no image argument gives a fresh untitled image whose root has no folders, writes
// the desktop entry and MIME package, and shows no box.
TEST(CardshelfApp, StartsWithANewImageAndRegistersTheFileType) {
  testing::ScriptedUser user;
  CCardshelfApp app;
  ASSERT_TRUE(app.InitInstance({}, &user));
  EXPECT_TRUE(app.Frame()->isVisible());
  EXPECT_EQ(app.Frame()->windowTitle(), "NewKvVfs - KV520虚拟文件系统管理器");
  EXPECT_EQ(app.Frame()->TreeDialog()->RootItem()->childCount(), 0);
  // The check reads the same environment variables, so it finds the files wherever the test's XDG
  // folders point.
  const RegistrationFolders folders = RegistrationFoldersFromEnvironment();
  EXPECT_TRUE(std::filesystem::exists(folders.dataHome / "applications" / kDesktopFileName));
  EXPECT_TRUE(std::filesystem::exists(folders.dataHome / "mime/packages/kv520-kvvfs-document.xml"));
  EXPECT_TRUE(user.told.empty());
}

TEST(CardshelfApp, AnImageThatDoesNotLoadEndsTheStartAndAGoodOneJoinsTheRecentFiles) {
  platform::testing::TempDir dir("cardshelf-app-");
  const std::string bad = (dir.Path() / "bad.kvfs").string();
  // A few bytes of text that are no archive make the open fail with the library's "invalid format"
  // text and the reader's reason.
  std::ofstream(bad) << "this is no archive";
  {
    testing::ScriptedUser user;
    CCardshelfApp app;
    // A command-line image that fails to open makes InitInstance answer false, and the box names
    // the file.
    EXPECT_FALSE(app.InitInstance({QString::fromStdString(bad)}, &user));
    EXPECT_EQ(user.told, std::vector<std::string>{"打开文件操作失败, 错误信息：无效的文件格式!\n\ncannot read " + bad +
                                                  ": its content is not an image"});
  }
  const std::string good = (dir.Path() / "good.kvfs").string();
  {
    // Builds an image with one 1024-byte folder 0001 and saves it; the inner scope drops it before
    // the app opens the file.
    KV520::CKV520Vfs image(0);
    image.CreateFolder(0x0001, 1024);
    ASSERT_EQ(image.Save(good.c_str()), KV520::VFS_OK);
  }
  testing::ScriptedUser user;
  CCardshelfApp app;
  ASSERT_TRUE(app.InitInstance({QString::fromStdString(good)}, &user));
  EXPECT_EQ(app.Frame()->windowTitle(), "good.kvfs - KV520虚拟文件系统管理器");
  // The saved folder comes back as the root item's first child, labelled with its ID as four
  // hexadecimal digits.
  EXPECT_EQ(app.Frame()->TreeDialog()->RootItem()->child(0)->text(0), "0001");
  // Reads the list from the same settings file the app wrote; newest first, so the opened image is
  // at the front.
  RecentFileList recent(platform::RegistryFilePath());
  recent.Load();
  ASSERT_FALSE(recent.Items().empty());
  EXPECT_EQ(recent.Items().front(), good);
}

// An image named on the command line that cannot be read: the box says which file and why
// under the image library's text, its OK closes it, and the start ends.
TEST(CardshelfApp, AnImageThatCannotBeReadIsNamedWithTheReasonInTheBox) {
  platform::testing::TempDir dir("cardshelf-app-");
  const std::string missing = (dir.Path() / "missing.kvfs").string();
  const std::string empty = (dir.Path() / "empty.kvfs").string();
  std::ofstream(empty).close();
  // The two failure cases: a missing file and an empty one, each with a different library text and
  // reason.
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {missing, "打开文件操作失败, 错误信息：打开文件失败!\n\ncannot read " + missing + ": No such file or directory"},
      {empty, "打开文件操作失败, 错误信息：文件操作失败!\n\ncannot read " + empty + ": it ends before an image does (0 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QString shown;
    bool closed = false;
    // The zero-delay timer fires once the modal box's event loop is running; it then reads the
    // box's text and clicks its OK button where it is drawn.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no modal box up, `shown` stays empty and `closed` false, so both expectations below
      // fail.
      if (box == nullptr) return;
      shown = box->text();
      closed = kv::ui::testing::ClickWhereDrawn(box->button(QMessageBox::Ok)) && !box->isVisible();
    });
    CCardshelfApp app;
    // No scripted user is given here, so the timer above has to answer a real QMessageBox.
    EXPECT_FALSE(app.InitInstance({QString::fromStdString(c.path)}));
    EXPECT_EQ(shown.toStdString(), c.text);
    EXPECT_TRUE(closed);
  }
}

}  // namespace
}  // namespace kv::cardshelf
