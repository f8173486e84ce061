// CTreeComboBox: the folder picker, an edit line with a drop button that drops down a tree
// of the image's folders. Choosing a folder puts its path text (\3f01\ ...) into the line.
// A picker taller than 32 pixels is a multi-line list of paths instead: a chosen path is
// added as a line of its own (the lines kept sorted), and folders with sub-folders are
// opened rather than chosen.
#pragma once

#include <QIcon>
#include <QWidget>
#include <string>

#include "dialogs/folder_tree.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace benchcore::dialogs {

class CTreeComboBox : public QWidget {
  Q_OBJECT

 public:
  explicit CTreeComboBox(QWidget* parent = nullptr);
  ~CTreeComboBox() override;

  void SetPathText(const std::string& text);
  std::string GetPathText() const;
  // The tree's contents: the root "\" and its folders.
  void SetTree(const FolderNode& root);
  void SetReadOnly(bool readOnly);

  void ToggleDropDown();
  void HideDropDown();
  bool IsDropped() const;
  // Chooses an item of the tree as a click on it does.
  void SelectTreeItem(QTreeWidgetItem* item);

  bool IsTall() const { return m_tall; }
  QLineEdit* Edit() const { return m_edit; }
  QPlainTextEdit* Lines() const { return m_lines; }
  QTreeWidget* Tree() const { return m_tree; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect DropButtonRect() const;
  QWidget* EditPart() const;
  void OnTextChanged(const QString& text);

  QIcon m_icon;
  bool m_tall = false;
  bool m_pressed = false;
  bool m_sorted = true;
  QLineEdit* m_edit;
  QPlainTextEdit* m_lines;
  QTreeWidget* m_tree;
};

}  // namespace benchcore::dialogs
