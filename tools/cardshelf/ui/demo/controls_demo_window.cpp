// The demo frame: every control of the image manager in the places its frame uses.
#include "controls_demo_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/alpha_toolbar.h"
#include "ui/cool_dialog_bar.h"
#include "ui/draw.h"
#include "ui/menu_bar.h"
#include "ui/toolbar_resource.h"

namespace kv::ui {

namespace {

// Command ids shared by the menu template, the toolbar id list and the ButtonForCommand lookups
// below; a command that is both in a menu and on the toolbar has one value in both places.
constexpr unsigned ID_FILE_NEW = 0xE100, ID_FILE_OPEN = 0xE101, ID_FILE_SAVE = 0xE103, ID_FILE_SAVE_AS = 0xE104,
                   ID_FILE_MRU_FILE1 = 0xE110, ID_APP_EXIT = 0xE141, ID_EDIT_COPY = 0xE122, ID_EDIT_PASTE = 0xE125,
                   ID_VIEW_TOOLBAR = 0xE800, ID_VIEW_STATUS_BAR = 0xE801, ID_APP_ABOUT = 0xE140,
                   ID_VIEW_TREEBAR = 32776, ID_REFRESH_TREE = 32786, ID_DELETE_ENTRIES = 32788, ID_NEW_FOLDER = 32789,
                   ID_NEW_FILE = 32790, ID_EDIT_FILE = 32791, ID_IMPORT_FILE = 32792, ID_EXPORT_FILE = 32793;

// Four popups whose titles and items carry '&' before their mnemonic letter; each command item is
// paired with an id from the list above, and the separators carry none.
MenuTemplate DemoMenu() {
  using I = MenuTemplateItem;
  return {
      I::Popup("文件(&F)", {I::Command("新建(&N)\tCtrl+N", ID_FILE_NEW), I::Command("打开(&O)...\tCtrl+O", ID_FILE_OPEN),
                            I::Command("保存(&S)\tCtrl+S", ID_FILE_SAVE), I::Command("另存为(&A)...", ID_FILE_SAVE_AS),
                            I::Separator(), I::Command("最近的文件(&R)", ID_FILE_MRU_FILE1), I::Separator(),
                            I::Command("退出(&X)", ID_APP_EXIT)}),
      I::Popup("编辑(&E)", {I::Command("复制(&C)\tCtrl+C", ID_EDIT_COPY), I::Command("粘贴(&P)\tCtrl+V", ID_EDIT_PASTE),
                            I::Command("删除[&D]\tDelete", ID_DELETE_ENTRIES), I::Separator(),
                            I::Command("创建目录[&R]", ID_NEW_FOLDER), I::Separator(),
                            I::Command("创建文件[&N]", ID_NEW_FILE), I::Command("编辑文件[&E]", ID_EDIT_FILE)}),
      I::Popup("视图(&W)", {I::Command("工具栏(&T)", ID_VIEW_TOOLBAR), I::Command("状态栏(&S)", ID_VIEW_STATUS_BAR),
                            I::Command("设备目录树(&M)", ID_VIEW_TREEBAR)}),
      I::Popup("帮助(&H)", {I::Command("关于 KV520虚拟文件系统(&A)...", ID_APP_ABOUT)}),
  };
}

// 21 entries, of which 15 are nonzero: as many as DemoStrip has pictures, and the zeros mark the
// gaps in the row. The ButtonForCommand calls in the constructor dereference their result, so
// 32773, 32774 and ID_EDIT_PASTE must stay in this list.
const std::vector<unsigned> kToolbarIds = {
    ID_FILE_NEW,    ID_FILE_OPEN,   ID_FILE_SAVE, 0, ID_VIEW_TREEBAR, 0, ID_EDIT_COPY, ID_EDIT_PASTE, ID_DELETE_ENTRIES, 0,
    ID_NEW_FOLDER,  ID_EDIT_FILE,   0,            ID_IMPORT_FILE, ID_EXPORT_FILE, 0, ID_REFRESH_TREE, ID_APP_ABOUT, 32773,
    0,              32774};

// A strip of 15 pictures of 32 x 31 on the transparent grey: simple pages, folders and
// arrows in a few colours, enough to show the normal, hot and disabled sets.
QImage DemoStrip() {
  // 15 pictures side by side, each 32 wide, give a 480 x 31 image; picture i starts at x = i * 32.
  QImage strip(15 * 32, 31, QImage::Format_RGB32);
  strip.fill(QColor(192, 192, 192));
  QPainter p(&strip);
  const QColor colors[] = {QColor(40, 90, 200), QColor(220, 160, 30), QColor(40, 150, 60), QColor(200, 50, 50)};
  for (int i = 0; i < 15; ++i) {
    const int x = i * 32;
    // Colour and shape cycle at different periods (4 and 3), so neighbours differ in both. For
    // example, picture 5 starts at x = 160 and takes colors[1] with shape 5 % 3 = 2, the ringed
    // circle.
    const QColor c = colors[i % 4];
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(c);
    switch (i % 3) {
      case 0:
        p.drawRect(x + 7, 4, 17, 22);
        p.setBrush(Qt::white);
        p.drawRect(x + 10, 8, 11, 3);
        break;
      case 1:
        p.drawRoundedRect(x + 4, 8, 24, 17, 3, 3);
        p.setBrush(c.lighter(140));
        p.drawRect(x + 4, 6, 10, 4);
        break;
      default:
        p.drawEllipse(QPoint(x + 16, 15), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(x + 16, 15), 4, 4);
        break;
    }
  }
  return strip;
}

// A row of glyph buttons in both looks.
class GlyphRow : public QWidget {
 public:
  // Lays out ten 20 x 20 buttons 24 pixels apart, five classic ones first and then five flat ones,
  // with an extra 12-pixel gap between the groups.
  GlyphRow() {
    setMinimumHeight(30);
    // Without tracking, mouseMoveEvent would only come while a button is held, and TrackHover
    // would never see plain hovering.
    setMouseTracking(true);
    const unsigned glyphs[] = {GBS_UP, GBS_DOWN, GBS_PAIR, GBS_ELLIPSIS, GBS_CROSS};
    int x = 4;
    // Classic buttons get indices 0 to 4 at x = 4, 28, 52, 76, 100; x then becomes 136, and the
    // flat ones get indices 5 to 9 at x = 136 ... 232. So index 6 is the flat down glyph and index
    // 1 the classic down glyph.
    for (unsigned flat : {0u, GBS_FLAT | GBS_EDGE}) {
      for (unsigned glyph : glyphs) {
        buttons_.emplace_back(glyph | flat, QRect(x, 4, 20, 20));
        x += 24;
      }
      x += 12;
    }
    buttons_[6].m_style |= GBS_HOT;          // a hot flat button
    buttons_[1].m_style |= GBS_PRESSED;      // a pressed classic one
    buttons_[9].m_style |= GBS_DISABLED;     // a disabled flat cross
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const CGlyphButton& b : buttons_) b.Draw(painter);
  }
  // The rectangles do not overlap, being 20 wide on a 24 step, so at most one button takes the
  // click.
  void mousePressEvent(QMouseEvent* event) override {
    for (CGlyphButton& b : buttons_) {
      if (b.HitTest(event->position().toPoint())) b.TrackClick(this, event->position().toPoint());
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    for (CGlyphButton& b : buttons_) b.TrackHover(this, event->position().toPoint());
  }

 private:
  std::vector<CGlyphButton> buttons_;
};

}  // namespace

ControlsDemoWindow::ControlsDemoWindow() {
  setWindowTitle(QStringLiteral("KV520 controls demo"));

  // The menu bar is created and loaded before it is added as a tool bar. The break that follows
  // puts the picture toolbar on a band of its own below it.
  menuBar_ = new CMenuBar;
  menuBar_->Create(this, 0);
  menuBar_->LoadMenuBar(DemoMenu(), 1);
  // Menu images are 16 x 16: the toolbar's pictures at half size.
  menuBar_->LoadMenuImages(BuildToolbarResource({16, 16, kToolbarIds}),
                           DemoStrip().scaled(15 * 16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  addToolBar(menuBar_);
  addToolBarBreak();

  toolBar_ = new CAlphaToolBar;
  toolBar_->Create(this, AFX_IDW_TOOLBAR);
  // The same id list and full-size strip as the menu images, so the menu and the toolbar show one
  // picture per command.
  toolBar_->LoadToolBar(BuildToolbarResource({32, 31, kToolbarIds}), DemoStrip(), 1);
  toolBar_->SetSizes(QSize(42, 40), QSize(32, 32));
  toolBar_->ButtonForCommand(32773)->setEnabled(false);
  toolBar_->ButtonForCommand(32774)->setEnabled(false);
  toolBar_->ButtonForCommand(ID_EDIT_PASTE)->setEnabled(false);
  addToolBar(toolBar_);

  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  auto* top = new QTreeWidgetItem(tree, {QStringLiteral("KV520 VFS")});
  auto* root = new QTreeWidgetItem(top, {QStringLiteral("ROOT DIR(MF)")});
  new QTreeWidgetItem(root, {QStringLiteral("0001")});
  new QTreeWidgetItem(root, {QStringLiteral("0002")});
  // Shows every level at once: the top item, its root folder and the root's two entries.
  tree->expandAll();
  auto* treeDialog = new QWidget;
  auto* treeLayout = new QVBoxLayout(treeDialog);
  treeLayout->setContentsMargins(2, 2, 3, 5);
  treeLayout->addWidget(tree);
  treeDialog->resize(180, 300);
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  // list_ is public and so can be reached from outside the window, for example to give it the
  // focus.
  list_ = new QListWidget;
  list_->addItems({QStringLiteral("0001   目录"), QStringLiteral("0002   目录"), QStringLiteral("0003   数据文件  128")});
  layout->addWidget(list_);
  // The list takes the spare height and the glyph row sits under it. The zero margins keep the
  // list flush with the frame's edges.
  layout->addWidget(new GlyphRow);
  setCentralWidget(central);

  dialogBar_ = new CCoolDialogBar;
  // treeDialog, with its small inner margins around the tree, is handed to the dock bar rather
  // than placed in a layout.
  dialogBar_->Create(this, treeDialog, QStringLiteral("VFS Info"),
                     WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC);
  // Docked, so that its sizing edge and dragging can be tried.
  dialogBar_->EnableDocking(CBRS_ALIGN_ANY);
  dialogBar_->Dock(DockSide::Left);

  // Permanent widgets sit at the right of the status bar; the showMessage text takes the left part
  // until another message replaces it.
  statusBar()->addPermanentWidget(new QLabel(QStringLiteral("当前路径：\\")));
  statusBar()->addPermanentWidget(new QLabel(QStringLiteral("剩余空间 61988 字节")));
  statusBar()->showMessage(QStringLiteral("就绪"));
  resize(760, 480);
}

}  // namespace kv::ui
