// CHexEdit: the hex editor control as a Qt widget.
//
// A scroll area that paints the address, hexadecimal and character columns that
// HexEditLogic describes, into an off-screen image copied to the window in one block,
// shows the caret as an inverted block, and forwards keys, mouse, wheel, scroll bar,
// focus and the clipboard to the logic. It wants every key, Enter, Esc and Tab included, as
// an editor inside a dialog does, except the system keys (pressed with Alt or the logo key
// held), which type nothing and stay the window's mnemonics: Tab and Shift+Tab switch
// between the hexadecimal and the character column. Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next or previous
// control, so that the keyboard can leave the editor (as in Qt's editors that take Tab).
//
// Programs create it for their build:
//   CHexEdit editor(kv::ui::HexEditBuild::Tokenforge, parent);
//   editor.SetOptions(true, true, true, false);
//   editor.SetData(bytes, 256);
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "ui/hex_edit_logic.h"
#include "ui/qt_hex_clipboard.h"

class QMenu;

namespace kv::ui {

class CHexEdit : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CHexEdit(HexEditBuild build, QWidget* parent = nullptr);
  ~CHexEdit() override;

  // Replaces the data with a copy (see HexEditLogic::SetData); the Cardshelf build also
  // takes the keyboard focus. Returns 0, or 1 when the build refuses the length.
  int SetData(const uint8_t* data, int length);
  // Fixed-buffer (Benchcore) build: shows the first length bytes of its buffer.
  int SetDataLength(int length);
  // Copies min(capacity, length) bytes and returns the data length.
  int GetData(uint8_t* buffer, int capacity) const;
  void SetOptions(bool showAddress, bool showHex, bool showChars, bool wideAddress);
  void SetBytesPerRow(int count);
  void SetSel(int anchor, int end);
  std::pair<int, int> GetSel() const;
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  void ScrollIntoView(int offset);
  void RequestLayout();
  // Benchcore build: writes a typed value at the selection or caret (see
  // HexEditLogic::InsertValue), for the program's answer to insertValueRequested.
  void InsertValue(std::span<const uint8_t> value);

  // The owned buffer: Benchcore's 656 bytes, which its dialog fills before SetDataLength.
  std::span<uint8_t> Buffer() { return logic_.Buffer(); }
  const HexEditLogic& Logic() const { return logic_; }
  // The context menu as the last right press built it (null before the first).
  QMenu* ContextMenu() const { return menu_.get(); }

 public slots:
  // The edit requests other widgets send (the cut, copy and paste messages).
  void copy();
  void cut();
  void paste();
  void clear();
  void selectAll();

 signals:
  // One of Benchcore's insert commands was chosen; kind names the value to ask for
  // (InsertKindOfCommand). The program answers with InsertValue.
  void insertValueRequested(int kind);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnScrollBarAction(int action);
  void ShowContextMenu(const QPoint& position);
  void RunCommand(int command);
  void TypeText(const QString& text, bool ctrl);
  // Brings the scroll bar and the window up to date with the logic.
  void Sync();
  void SyncScrollBar();

  QtHexClipboard clipboard_;
  HexEditLogic logic_;
  std::unique_ptr<QMenu> menu_;
  QImage buffer_;
  bool dragPending_ = false;
  QPoint pressPoint_;
};

}  // namespace kv::ui
