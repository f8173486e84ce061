// The push buttons of the kit's dialogs and pages, which answer Enter as the dialogs of the
// platform the kit comes from do: Enter presses the push button that has the keyboard
// focus; the window's default button (setDefault) answers Enter only while no other push
// button has the focus. While a button has the focus it also shows as the default one, and
// when the focus leaves it the window's own default shows again. A control that takes
// Enter itself (the hex editor, a multi-line edit) keeps it.
//
// Qt's dialogs make something like it from "auto default" buttons, but a dialog without a
// default button of its own then makes the first of them its default when it shows, and
// keeps the last one that had the focus as its default after the focus left it: Enter in a
// text field would press a button the dialog never named. These buttons are never auto
// default; they do the same in a dialog and on a page that is no window of its own.
//
//   auto* ok = new kv::ui::DialogButton("确定", dialog);
//   auto* cancel = new kv::ui::DialogButton("取消", dialog);
//   ok->setDefault(true);
#pragma once

#include <QPointer>
#include <QPushButton>
#include <vector>

namespace kv::ui {

class DialogButton : public QPushButton {
  Q_OBJECT

 public:
  explicit DialogButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // The window's defaults this button took the default look from while it has the focus.
  std::vector<QPointer<QPushButton>> displaced_;
  bool shownAsDefault_ = false;
};

}  // namespace kv::ui
