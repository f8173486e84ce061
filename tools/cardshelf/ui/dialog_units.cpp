// Conversion of dialog units to pixels from the dialog font's measurements.
#include "ui/dialog_units.h"

#include "ui/dialog_first_focus.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>
#include <cstdlib>

namespace kv::ui {

// Computes a * b / c rounded to the nearest integer, with halves rounded away from zero, and
// answers -1 when c is 0. The product is taken in 64 bits. For example, (7, 3, 2) gives (21 + 1) /
// 2 = 11, and (-7, 3, 2) gives -11.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

// alphabetWidth covers 52 letters, so dividing by 26 gives twice the mean letter width, and (+1) /
// 2 rounds it. For example, 364 gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
DialogBaseUnits BaseUnitsFromMeasures(int alphabetWidth, int fontHeight) {
  return DialogBaseUnits{(alphabetWidth / 26 + 1) / 2, fontHeight};
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return BaseUnitsFromMeasures(width, metrics.height());
}

QFont DialogFont(int points) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(points);
  return font;
}

void DialogUnits::Place(QWidget* widget, int x, int y, int cx, int cy) const {
  widget->setGeometry(Rect(x, y, cx, cy));
}

// A second call on the same dialog adds no second watcher, because SelectTextOnFirstFocus returns
// when one is already a child.
void DialogUnits::SizeDialog(QWidget* dialog, int cx, int cy) const {
  dialog->setFixedSize(Size(cx, cy));
  SelectTextOnFirstFocus(dialog);
}

}  // namespace kv::ui
