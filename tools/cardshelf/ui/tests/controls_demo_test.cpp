// The demo frame holds every control where the image manager's frame puts them: the
// menu bar above the toolbar, the dialog bar at the left as wide as its dialog plus its
// edge, the list in the middle.
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "controls_demo_window.h"
#include "ui/alpha_toolbar.h"
#include "ui/cool_dialog_bar.h"
#include "ui/menu_bar.h"

namespace kv::ui {
namespace {

TEST(ControlsDemo, FrameHoldsEveryControlInItsPlace) {
  ControlsDemoWindow window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.menuBar_->ButtonCount(), 4);
  EXPECT_EQ(window.menuBar_->ButtonText(0), QStringLiteral("文件(&F)"));
  EXPECT_LT(window.menuBar_->geometry().bottom(), window.toolBar_->geometry().top());
  EXPECT_EQ(window.toolBar_->ImageList().Count(), 15);
  EXPECT_EQ(window.dialogBar_->Side(), DockSide::Left);
  EXPECT_EQ(window.dialogBar_->width(), 186);
  EXPECT_LT(window.dialogBar_->geometry().right(), window.list_->mapTo(&window, QPoint(0, 0)).x());
  EXPECT_FALSE(window.menuBar_->FindAction(0xE100)->icon().isNull());  // menu images from the toolbar
}

}  // namespace
}  // namespace kv::ui
