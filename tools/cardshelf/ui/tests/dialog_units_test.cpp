// Dialog-unit conversion: the platform's rounding and the base units' formula.
#include "ui/dialog_units.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace kv::ui {
namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
  struct Case { int a, b, c, expected; };
  const Case cases[] = {
      {10, 6, 4, 15}, {3, 6, 4, 5} /* 4.5 -> 5 */, {1, 13, 8, 2} /* 1.625 */,
      {-3, 6, 4, -5}, {7, 13, 8, 11} /* 11.375 */, {0, 7, 4, 0}, {5, 5, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, BaseUnitsFollowTheAlphabetAverage) {
  // An 8-point shell font measures 312 pixels over the 52 letters and 13 high: 6 x 13.
  const DialogBaseUnits base = BaseUnitsFromMeasures(312, 13);
  EXPECT_EQ(base.x, 6);
  EXPECT_EQ(base.y, 13);
  const DialogUnits units(base);
  // A 416 x 284 dialog is 624 x 462 pixels at these units.
  EXPECT_EQ(units.Size(416, 284), QSize(624, 462));
  EXPECT_EQ(units.Rect(7, 7, 50, 14), QRect(11, 11, 75, 23));
}

TEST(DialogUnits, WidgetsArePlacedFromTheRealFont) {
  int argc = 1;
  char name[] = "dialog_units_test";
  char* argv[] = {name};
  QApplication app(argc, argv);
  const DialogUnits units(DialogFont());
  ASSERT_GT(units.Base().x, 0);
  ASSERT_GT(units.Base().y, 0);
  QWidget dialog;
  units.SizeDialog(&dialog, 100, 40);
  EXPECT_EQ(dialog.size(), QSize(units.X(100), units.Y(40)));
  QWidget child(&dialog);
  units.Place(&child, 4, 8, 20, 16);
  EXPECT_EQ(child.geometry(), QRect(units.X(4), units.Y(8), units.X(20), units.Y(16)));
}

}  // namespace
}  // namespace kv::ui
