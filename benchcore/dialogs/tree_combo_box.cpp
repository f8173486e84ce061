// The folder picker: a sunken box with the folder icon, the edit part and a drop button,
// and the tree it drops down as a pop-up below itself.
#include "dialogs/tree_combo_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTreeWidget>

namespace benchcore::dialogs {
namespace {

constexpr int kDropButtonWidth = 16;
constexpr int kTreeHeight = 220;
constexpr int kEditLeft = 22;

void AddChildren(QTreeWidgetItem* parent, const FolderNode& node) {
  for (const FolderNode& child : node.children) {
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(child.text)));
    item->setData(0, Qt::UserRole, child.id);
    AddChildren(item, child);
  }
}

QIcon FolderIcon(bool open) {
  return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

}  // namespace

CTreeComboBox::CTreeComboBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_tree(new QTreeWidget(this)) {
  setFocusPolicy(Qt::StrongFocus);
  m_edit->setFrame(false);
  m_edit->setObjectName("edit1025");
  m_edit->installEventFilter(this);
  connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_icon = QIcon();
    m_edit->setToolTip(text);
    update();
  });

  m_tree->setWindowFlags(Qt::Popup);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(true);
  m_tree->setMouseTracking(true);
  m_tree->setDragEnabled(false);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->installEventFilter(this);
  connect(m_tree, &QTreeWidget::itemEntered, m_tree, [this](QTreeWidgetItem* item) { m_tree->setCurrentItem(item); });
  connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { SelectTreeItem(item); });
  connect(m_tree, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) { item->setIcon(0, FolderIcon(true)); });
  connect(m_tree, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setIcon(0, FolderIcon(false)); });
}

CTreeComboBox::~CTreeComboBox() = default;

void CTreeComboBox::SetPathText(const std::string& text) { m_edit->setText(QString::fromStdString(text)); }

std::string CTreeComboBox::GetPathText() const { return m_edit->text().toStdString(); }

void CTreeComboBox::SetReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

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
    m_edit->setFocus();
    return;
  }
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
  for (QTreeWidgetItem* at = item; at != nullptr; at = at->parent()) texts.insert(texts.begin(), at->text(0).toStdString());
  m_edit->setText(QString::fromStdString(TreeItemPath(texts)));
  m_edit->selectAll();
  m_icon = item->icon(0);
  HideDropDown();
  m_edit->setFocus();
}

QRect CTreeComboBox::DropButtonRect() const {
  return QRect(width() - kDropButtonWidth - 2, 2, kDropButtonWidth, height() - 4);
}

void CTreeComboBox::resizeEvent(QResizeEvent*) {
  m_edit->setGeometry(kEditLeft, 4, width() - 18 - kEditLeft, height() - 8);
}

void CTreeComboBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.rect = rect();
  frame.lineWidth = 2;
  frame.state |= QStyle::State_Sunken;
  painter.fillRect(rect().adjusted(2, 2, -2, -2), palette().base());
  style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
  if (!m_icon.isNull()) m_icon.paint(&painter, QRect(3, (height() - 16) / 2, 16, 16));

  QStyleOptionButton button;
  button.initFrom(this);
  button.rect = DropButtonRect();
  const bool down = m_pressed && IsDropped();
  button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
  // A downward triangle of four lines in the middle of the button.
  const QRect r = DropButtonRect();
  const int cx = r.center().x() + (down ? 1 : 0);
  const int cy = r.center().y() - 1 + (down ? 1 : 0);
  painter.setPen(palette().color(QPalette::ButtonText));
  for (int i = 0; i < 4; ++i) painter.drawLine(cx - 3 + i, cy + i - 1, cx + 3 - i, cy + i - 1);
}

void CTreeComboBox::mousePressEvent(QMouseEvent*) {
  m_pressed = true;
  ToggleDropDown();
}

void CTreeComboBox::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CTreeComboBox::mouseReleaseEvent(QMouseEvent*) {
  m_pressed = false;
  update();
}

void CTreeComboBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    ToggleDropDown();
  } else if (event->key() != Qt::Key_Space) {
    QWidget::keyPressEvent(event);
  }
}

void CTreeComboBox::focusInEvent(QFocusEvent*) {
  if (!m_pressed) m_edit->setFocus();
}

bool CTreeComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit) {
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
