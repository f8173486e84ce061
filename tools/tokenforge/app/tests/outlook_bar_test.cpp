// The page bar: its drawing rules, and hover, press and click as a user makes them.
#include "outlook_bar.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "tokenforge/testing/test_application.h"

namespace kv::tokenforge {
namespace {

// Each row pairs the four flags with the edge they should give: the current page is always sunken,
// a hovered selection is raised, and it sinks while pressed. Selection without hover, or a press
// without selection, gives no edge.
TEST(OutlookBar, EdgeFollowsSelectionHoverPressAndCurrentPage) {
  struct Case {
    bool selected, hover, pressed, current;
    BarEdge edge;
  };
  const Case cases[] = {
      {true, true, false, false, BarEdge::Raised},  {true, true, true, false, BarEdge::Sunken},
      {true, true, false, true, BarEdge::Sunken},   {true, false, false, false, BarEdge::None},
      {false, true, false, true, BarEdge::Sunken},  {false, false, true, false, BarEdge::None},
      {true, false, true, true, BarEdge::Sunken},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EntryEdge(c.selected, c.hover, c.pressed, c.current), c.edge)
        << c.selected << c.hover << c.pressed << c.current;
}

TEST(OutlookBar, EntryGeometryOfTheSystemIconSize) {
  const OutlookBarGeometry g{32};
  const QRect item(0, 64, 100, 64);  // the second entry of a 100-pixel bar
  EXPECT_EQ(g.ItemHeight(), 64);
  // For a 32-pixel icon the entry is twice as tall, and the icon is centred across the 100-pixel
  // bar: (100 − 32) / 2 = 34.
  EXPECT_EQ(g.IconRect(item, 100), QRect(34, 79, 32, 32));
  EXPECT_EQ(g.TextRect(item), QRect(QPoint(7, 116), QPoint(92, 127)));
  EXPECT_EQ(g.EdgeRect(item, 100), QRect(QPoint(32, 77), QPoint(67, 113)));
}

class OutlookBarWidgetTest : public testing::WithTestApplication, public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    bar_ = new COutlookBar(&host_);
    host_.resize(120, 420);
    bar_->setGeometry(0, 0, 110, 400);
    // Position 99 is past the end, so each entry is appended and the three keep this order.
    for (const char* text : {"初始化", "下载文件", "运行文件"}) bar_->AddItem(QString::fromUtf8(text), 99, QIcon());
    host_.show();
  }
  QPoint Centre(int index) const { return bar_->ItemRect(index).center(); }

  QWidget host_;
  COutlookBar* bar_ = nullptr;
};

TEST_F(OutlookBarWidgetTest, EntriesKeepTheirOrderAndAddingPastTheEndAppends) {
  ASSERT_EQ(bar_->Count(), 3);
  EXPECT_EQ(bar_->ItemText(2), QStringLiteral("运行文件"));
  // AddItem returns the index it inserted at, and inserting at 1 shifts the old entry 1 to index
  // 2.
  EXPECT_EQ(bar_->AddItem(QStringLiteral("PIN码管理"), 1, QIcon()), 1);
  EXPECT_EQ(bar_->ItemText(1), QStringLiteral("PIN码管理"));
  EXPECT_EQ(bar_->ItemText(2), QStringLiteral("下载文件"));
}

TEST_F(OutlookBarWidgetTest, ClickBeforeTheMouseRestedOnAnEntrySendsMinusOne) {
  QSignalSpy clicked(bar_, &COutlookBar::EntryClicked);
  // No mouse move comes first, so no entry is selected yet and the release reports -1 rather than
  // the entry under the cursor.
  QTest::mousePress(bar_, Qt::LeftButton, {}, Centre(1));
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, Centre(1));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), -1);
}

TEST_F(OutlookBarWidgetTest, HoverRaisesPressSinksAndTheCurrentPageStaysSunken) {
  QSignalSpy clicked(bar_, &COutlookBar::EntryClicked);
  QTest::mouseMove(bar_, Centre(2));
  EXPECT_EQ(bar_->Selection(), 2);
  EXPECT_EQ(bar_->EdgeOf(2), BarEdge::Raised);
  QTest::mousePress(bar_, Qt::LeftButton, {}, Centre(2));
  EXPECT_EQ(bar_->EdgeOf(2), BarEdge::Sunken);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, Centre(2));
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
  // The click alone does not set the current page. Without this call, entry 2 would lose its
  // sunken edge once the hover moves away.
  bar_->SetCurrentPage(2);  // what the main window does with the click

  QTest::mouseMove(bar_, Centre(0));
  EXPECT_EQ(bar_->EdgeOf(0), BarEdge::Raised);
  EXPECT_EQ(bar_->EdgeOf(2), BarEdge::Sunken);
  QEvent leave(QEvent::Leave);
  // Leaving the bar clears the hover and the selection, but the current page keeps its sunken
  // edge.
  QApplication::sendEvent(bar_, &leave);
  EXPECT_FALSE(bar_->Hover());
  EXPECT_EQ(bar_->Selection(), -1);
  EXPECT_EQ(bar_->EdgeOf(0), BarEdge::None);
  EXPECT_EQ(bar_->EdgeOf(2), BarEdge::Sunken);
}

}  // namespace
}  // namespace kv::tokenforge
