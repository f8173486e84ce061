// Dialog units: the kit's dialogs are designed in the units of the original platform's
// dialog templates, where a horizontal unit is a quarter of the dialog font's average
// character width and a vertical unit an eighth of its character height. Every window of
// the kit converts its designed sizes and control rectangles here, once, so that it keeps
// its layout whatever font the desktop gives it.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace kv::ui {

// The average character width and the character height of a dialog font, in pixels.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// The base units from the measurements the original platform takes: the width of the 52
// letters "A".."Z" "a".."z" and the font's height. Average width = (width / 26 + 1) / 2.
DialogBaseUnits BaseUnitsFromMeasures(int alphabetWidth, int fontHeight);

// The base units of `font` as the screen renders it.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The kit's dialog font: the desktop's sans-serif face at `points` (9 points unless a
// dialog names another size), which renders the dialogs' Chinese texts.
QFont DialogFont(int points = 9);

// Rounds a * b / c to the nearest integer, halves away from zero (the platform's MulDiv).
int MulDiv(int a, int b, int c);

class DialogUnits {
 public:
  explicit DialogUnits(DialogBaseUnits base) : base_(base) {}
  explicit DialogUnits(const QFont& font = DialogFont()) : base_(BaseUnitsOf(font)) {}

  DialogBaseUnits Base() const { return base_; }
  int X(int dlu) const { return MulDiv(dlu, base_.x, 4); }
  int Y(int dlu) const { return MulDiv(dlu, base_.y, 8); }
  QSize Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }
  // A rectangle given as left, top, width and height in dialog units.
  QRect Rect(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
  }
  // Places a child control at its designed rectangle.
  void Place(QWidget* widget, int x, int y, int cx, int cy) const;
  // Gives a dialog its designed client size (fixed, as the templates are), and its first
  // focus's selection (ui/dialog_first_focus.h).
  void SizeDialog(QWidget* dialog, int cx, int cy) const;

 private:
  DialogBaseUnits base_;
};

}  // namespace kv::ui
