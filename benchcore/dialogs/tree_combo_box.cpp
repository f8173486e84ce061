// The folder picker: a sunken box with the folder icon, the edit part and a drop button,
// and the tree it drops down as a pop-up below itself.
#include "dialogs/tree_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTreeWidget>

namespace benchcore::dialogs {
namespace {

// Width of the drop button at the right edge.
constexpr int kDropButtonWidth = 16;
// Fixed height of the pop-up tree.
constexpr int kTreeHeight = 220;
// Left edge of the edit part, leaving room for the 16-pixel folder icon.
constexpr int kEditLeft = 22;
// A widget taller than this switches to the multi-line form.
constexpr int kTallHeight = 32;

// Mirrors the FolderNode tree recursively, storing each node's id under Qt::UserRole.
void AddChildren(QTreeWidgetItem* parent, const FolderNode& node) {
  for (const FolderNode& child : node.children) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(child.text)));
    item->setData(0, Qt::UserRole, child.id);
    AddChildren(item, child);
  }
}

// Takes the application style's folder icon, the open one for expanded items.
QIcon FolderIcon(bool open) {
  return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

}  // namespace

// The single-line edit and the multi-line edit both exist from the start; resizeEvent shows
// whichever the height calls for. The tree is a child object, but its Popup flag makes it a
// separate pop-up window.
CTreeComboBox::CTreeComboBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_lines(new QPlainTextEdit(this)), m_tree(new QTreeWidget(this)) {
  // A click on the button takes the focus; Tab stops at the edit part alone, so that
  // Shift+Tab from the edit goes to the control before the picker.
  setFocusPolicy(Qt::ClickFocus);
  m_edit->setFrame(false);
  m_edit->setObjectName("edit1025");
  // The event filter lets keys and clicks in the edit close or open the pop-up.
  m_edit->installEventFilter(this);
  connect(m_edit, &QLineEdit::textChanged, this, &CTreeComboBox::OnTextChanged);
  m_lines->setFrameShape(QFrame::NoFrame);
  m_lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_lines->setTabChangesFocus(true);
  m_lines->installEventFilter(this);
  m_lines->hide();
  connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { OnTextChanged(m_lines->toPlainText()); });

  // As a Qt pop-up, the tree hides itself on a click outside it. The Hide event is caught in
  // eventFilter so the button repaints.
  m_tree->setWindowFlags(Qt::Popup);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setMouseTracking(true);
  m_tree->setDragEnabled(false);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->installEventFilter(this);
  // Hovering makes the item under the pointer current, so Return picks what the pointer is over.
  connect(m_tree, &QTreeWidget::itemEntered, m_tree, [this](QTreeWidgetItem* item) { m_tree->setCurrentItem(item); });
  // In the tall form a folder with sub-folders is opened rather than chosen.
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (m_tall && item->childCount() > 0) return;
    SelectTreeItem(item);
  });
  // Icons follow the expanded state: open when expanded, closed when collapsed.
  connect(m_tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) { item->setIcon(0, FolderIcon(true)); });
  connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setIcon(0, FolderIcon(false)); });
}

CTreeComboBox::~CTreeComboBox() = default;

// The edit shows the text with every ", " as a line break (CR LF in the tall form).
void CTreeComboBox::SetPathText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Only the tall form splits the text; the single-line edit keeps ", " as given.
  if (m_tall) {
    m_lines->setPlainText(shown.replace(", ", "\n"));
  } else {
    m_edit->setText(shown);
  }
}

// The plain-text widget holds "\n", so the tall form returns its lines joined by CR LF: "a, b" set
// in that form comes back as "a\r\nb".
std::string CTreeComboBox::GetPathText() const {
  if (!m_tall) return m_edit->text().toStdString();
  return m_lines->toPlainText().replace("\n", "\r\n").toStdString();
}

void CTreeComboBox::SetReadOnly(bool readOnly) {
  m_edit->setReadOnly(readOnly);
  m_lines->setReadOnly(readOnly);
}

// Whichever edit the current form shows.
QWidget* CTreeComboBox::EditPart() const { return m_tall ? static_cast<QWidget*>(m_lines) : m_edit; }

void CTreeComboBox::OnTextChanged(const QString& text) {
  // Any edit clears the chosen folder's icon, because the text no longer names that folder.
  m_icon = QIcon();
  // The tool tip shows the whole text in the tall form only.
  EditPart()->setToolTip(m_tall ? text : QString());
  update();
}

// The FolderNode root becomes the single top item, and every item starts with the closed icon.
void CTreeComboBox::SetTree(const FolderNode& root) {
  m_tree->clear();
  auto* top = new QTreeWidgetItem(m_tree, QStringList(QString::fromStdString(root.text)));
  top->setData(0, Qt::UserRole, root.id);
  AddChildren(top, root);
  for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) (*it)->setIcon(0, FolderIcon(false));
}

bool CTreeComboBox::IsDropped() const { return m_tree->isVisible(); }

void CTreeComboBox::ToggleDropDown() {
  if (IsDropped()) {
    HideDropDown();
    EditPart()->setFocus();
    return;
  }
  // The pop-up sits just below the widget in screen coordinates, as wide as the widget and
  // kTreeHeight tall.
  m_tree->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(width(), kTreeHeight)));
  m_tree->show();
  m_tree->setFocus();
  update();
}

void CTreeComboBox::HideDropDown() {
  m_tree->hide();
  update();
}

void CTreeComboBox::SelectTreeItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  std::vector<std::string> texts;
  // Walks from the item up to the top, inserting each text at the front, so texts run from root to
  // item.
  for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) texts.insert(texts.begin(), at->text(0).toStdString());
  const std::string path = TreeItemPath(texts);
  if (m_tall) {
    const std::string text = m_lines->toPlainText().replace("\n", "\r\n").toStdString();
    // AddPathLine works on CR LF text. The carriage returns are stripped again before the text
    // goes back into the plain-text widget.
    m_lines->setPlainText(QString::fromStdString(AddPathLine(text, path, m_sorted)).remove('\r'));
    // The path's line selected.
    for (QTextBlock block = m_lines->document()->begin(); block.isValid(); block = block.next()) {
      if (block.text().toStdString() == path) {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        m_lines->setTextCursor(cursor);
        break;
      }
    }
  } else {
    m_edit->setText(QString::fromStdString(path));
    m_edit->selectAll();
  }
  // The chosen item's icon is painted at the left, in the single-line form only.
  m_icon = item->icon(0);
  HideDropDown();
  EditPart()->setFocus();
}

QRect CTreeComboBox::DropButtonRect() const {
  // The button is inset 2 pixels from the right, top and bottom edges.
  return QRect(width() - kDropButtonWidth - 2, 2, kDropButtonWidth, height() - 4);
}

void CTreeComboBox::resizeEvent(QResizeEvent*) {
  // Crossing kTallHeight switches forms. The text is read before m_tall changes and written after,
  // so it moves from one edit to the other, turning CR LF into ", " splits or the reverse.
  const bool tall = height() > kTallHeight;
  if (tall != m_tall) {
    const std::string text = GetPathText();
    m_tall = tall;
    m_edit->setVisible(!tall);
    m_lines->setVisible(tall);
    SetPathText(text);
  }
  const int margin = m_tall ? 2 : 4;
  // The edit runs from x 22 to 18 pixels short of the right edge. At 200×24 it is placed at (22,
  // 4) with size 160×16.
  EditPart()->setGeometry(kEditLeft, margin, width() - 18 - kEditLeft, height() - 2 * margin);
}

void CTreeComboBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = rect();
  frame.lineWidth = 2;
  frame.state |= QStyle::State_Sunken;
  // The inside is filled with the base colour, then the sunken frame is drawn over its 2-pixel
  // border.
  painter.fillRect(rect().adjusted(2, 2, -2, -2), palette().base());
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  if (!m_tall && !m_icon.isNull()) m_icon.paint(&painter, QRect(3, (height() - 16) / 2, 16, 16));

  QStyleOptionButton button;
  button.initFrom(this);
  button.rect = DropButtonRect();
  // The button looks pressed only while the mouse is held and the pop-up is showing.
  const bool down = m_pressed && IsDropped();
  button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
  // A downward triangle of four lines in the middle of the button.
  const QRect r = DropButtonRect();
  const int cx = r.center().x() + (down ? 1 : 0);
  const int cy = r.center().y() - 1 + (down ? 1 : 0);
  painter.setPen(palette().color(QPalette::ButtonText));
  // The lines are 7, 5, 3 and 1 pixels wide, one pixel lower each, and shift one pixel down and
  // right while pressed.
  for (int i = 0; i < 4; ++i) painter.drawLine(cx - 3 + i, cy + i - 1, cx + 3 - i, cy + i - 1);
}

// A press anywhere on the widget, not only on the button, toggles the pop-up.
void CTreeComboBox::mousePressEvent(QMouseEvent*) {
  m_pressed = true;
  ToggleDropDown();
}

// The second click of a double click toggles again, like a press.
void CTreeComboBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CTreeComboBox::mouseReleaseEvent(QMouseEvent*) {
  m_pressed = false;
  update();
}

// Up and Down open or close the pop-up, and Space is swallowed. Other keys go to QWidget.
void CTreeComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    ToggleDropDown();
  } else if (event->key() != Qt::Key_Space) {
    QWidget::keyPressEvent(event);
  }
}

void CTreeComboBox::focusInEvent(QFocusEvent*) {
  // Focus gained other than by a press moves on to the edit part, so Tab lands in the text.
  if (!m_pressed) EditPart()->setFocus();
}

// In either edit, Alt+Down toggles the pop-up and any other key or a click closes it. In the tree,
// Return or Enter picks the current item and Escape closes it. Events not consumed here continue
// to QWidget's handling.
bool CTreeComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit || watched == m_lines) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
        ToggleDropDown();
        return true;
      }
      HideDropDown();
    } else if (event->type() == QEvent::MouseButtonPress) {
      HideDropDown();
    }
  } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      SelectTreeItem(m_tree->currentItem());
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      HideDropDown();
      return true;
    }
  } else if (watched == m_tree && event->type() == QEvent::Hide) {
    update();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace benchcore::dialogs
