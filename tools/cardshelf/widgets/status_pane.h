// The panes of the main frame's status bar. A pane has the width it was designed with while
// the window leaves room for it; in a narrower window it gives way down to its frame, and
// its text, which it never draws beyond its own rectangle, is cut with "…" to what fits.
#pragma once

#include <QLabel>

namespace kv::cardshelf {

class CStatusPane : public QLabel {
 public:
  // `width`: the designed width in pixels (0: the text's).
  explicit CStatusPane(int width, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The text as the pane draws it: whole, or cut with "…" to the pane's width.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_width;
};

// The text a status-bar label shows: a pane's ShownText, another label's whole text.
QString ShownStatusText(const QLabel& label);

}  // namespace kv::cardshelf
