// The common frame of Tokenforge's pages: a child window of the main window's page frame
// (318 x 270 dialog units), its controls placed in dialog units, Enter running the page's
// action and Escape doing nothing, and Tokenforge's message boxes for the page's messages.
//
// The pages share one window, in which one push button at a time is the default: a page
// makes its action button the default whenever it is shown. Enter anywhere in the page
// (except on another push button, which it presses) runs that action; a page without one
// (the run page, whose button is not the OK command) ignores Enter.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "tokenforge/pages/token_access.h"
#include "ui/dialog_units.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::tokenforge {

inline constexpr int kPageWidth = 318;
inline constexpr int kPageHeight = 270;

class CTokenPage : public QWidget {
  Q_OBJECT

 public:
  explicit CTokenPage(QWidget* parent);

  // Where the page's messages go; by default a message box. Tests read them here.
  using MessageHandler = std::function<void(const QString&)>;
  void SetMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
  void ShowMessage(const std::string& text);
  // An action's end: a device failure in Tokenforge's failure form, else its message.
  void ShowResult(const ActionResult& result);

 protected:
  // The action Enter runs (the page's OK button).
  void SetDefaultButton(QPushButton* button);

  // Controls at their designed rectangles (dialog units).
  QLabel* AddLabel(const char* text, int x, int y, int cx, int cy);
  QLineEdit* AddEdit(int x, int y, int cx, int cy, const char* name);
  QLineEdit* AddPasswordEdit(int x, int y, int cx, int cy, const char* name);
  QPushButton* AddButton(const char* text, int x, int y, int cx, int cy, const char* name);
  QGroupBox* AddGroup(const char* title, int x, int y, int cx, int cy);
  QComboBox* AddDropList(int x, int y, int cx, int cy, const char* name);
  QCheckBox* AddCheckBox(const char* text, int x, int y, int cx, int cy, const char* name);

  // An edit's text changed by the page: shown with the caret at its end, scrolled into
  // view, focused.
  static void ShowEdited(QLineEdit* edit, const std::string& text);
  // A token path or file ID edit changed: an ID keeps its first 4 characters, then
  // FilterIdEdit; a changed text is shown again.
  static void FilterIdEditor(QLineEdit* edit, bool isPath);

  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

  const ui::DialogUnits& Units() const { return units_; }

 private:
  ui::DialogUnits units_;
  QPushButton* defaultButton_ = nullptr;
  MessageHandler messageHandler_;
};

}  // namespace kv::tokenforge
