// CMenuBar: buttons painted by the menu-bar style, popups run modally with their events
// watched by the bar, and the frame's keys offered to the bar first.
#include "ui/menu_bar.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include "ui/toolbar_resource.h"

namespace kv::ui {

namespace {

// Builds a menu bar as a tool bar holding one strip of buttons, each opening a popup built from a
// menu template, plus context popups loaded separately. Commands are QActions owned by the bar and
// tagged with their command id in this dynamic property, which CommandOf, FindAction, ApplyImages
// and ClearMenus rely on. OpenButtonPopup runs a popup modally, and while it runs the bar's
// application-wide event filter passes that popup's mouse and key events to MenuBarTracking. The
// tracking's actions close the popup and post a reopen on another button. Outside a popup, the
// same filter offers each key press in the bar's window to PreTranslateKey once.
constexpr char kCommandProperty[] = "kvCommandId";

// Reduces a Qt key code to the few keys the tracking distinguishes; Return and keypad Enter both
// count as Enter, and every other key, letters included, is Other.
MenuKey MenuKeyOf(int key) {
  switch (key) {
    case Qt::Key_Left:
      return MenuKey::Left;
    case Qt::Key_Right:
      return MenuKey::Right;
    case Qt::Key_Up:
      return MenuKey::Up;
    case Qt::Key_Down:
      return MenuKey::Down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return MenuKey::Enter;
    case Qt::Key_Escape:
      return MenuKey::Escape;
    default:
      return MenuKey::Other;
  }
}

// The character a key stands for, for the mnemonic search.
char32_t KeyCharacter(const QKeyEvent* event) {
  const int key = event->key();
  // Letter and digit keys give their key code, which in Qt equals the upper-case character, so
  // Shift does not change the result; other keys give the first code point of the typed text, or 0
  // when nothing is typed, which FindMnemonic matches to no button.
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<char32_t>(key);
  const QList<uint> text = event->text().toUcs4();
  return text.isEmpty() ? 0 : text.first();
}

}  // namespace

// The buttons of the bar: one strip painted button by button through the style's
// menu-bar items, with a hot button following the mouse and a pressed one while its
// popup is open.
class MenuButtonStrip : public QWidget {
 public:
  // Mouse tracking makes mouseMoveEvent arrive with no button held, so the hot button can follow
  // the pointer.
  explicit MenuButtonStrip(CMenuBar* bar) : QWidget(bar), bar_(bar) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);  // the bar takes the focus only from the keyboard
    setAttribute(Qt::WA_Hover);
  }

  void SetTexts(const std::vector<std::string>& texts) {
    texts_.clear();
    for (const std::string& t : texts) texts_.push_back(QString::fromStdString(t));
    // Old hot and pressed indices may not exist among the new texts, so both are dropped.
    hot_ = pressed_ = -1;
    Relayout();
  }

  // Lays the buttons out left to right with no gaps, each as wide as the style measures its text:
  // widths 40 and 56 give rects at x 0 and x 40 and a strip 96 wide.
  void Relayout() {
    rects_.clear();
    int x = 0;
    for (const QString& text : texts_) {
      const QSize size = ButtonSize(text);
      rects_.push_back(QRect(x, 0, size.width(), size.height()));
      x += size.width();
    }
    // updateGeometry tells the tool bar's layout that the size hint changed, and adjustSize
    // resizes the strip to it.
    updateGeometry();
    adjustSize();
    update();
  }

  QSize sizeHint() const override {
    // With no buttons the strip still reports the size of one button, so the bar keeps a height.
    if (rects_.empty()) return ButtonSize(QStringLiteral("M"));
    return QSize(rects_.back().right() + 1, rects_.back().height());
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

  int HitTest(const QPoint& p) const {
    for (size_t i = 0; i < rects_.size(); ++i) {
      if (rects_[i].contains(p)) return static_cast<int>(i);
    }
    return -1;
  }
  QRect ButtonRect(int index) const {
    return index >= 0 && index < static_cast<int>(rects_.size()) ? rects_[static_cast<size_t>(index)] : QRect();
  }
  int Hot() const { return hot_; }
  int Pressed() const { return pressed_; }
  void SetHot(int index) {
    if (hot_ == index) return;
    hot_ = index;
    update();
  }
  void SetPressed(int index) {
    pressed_ = index;
    // repaint paints at once instead of scheduling, so the sunken look is drawn before the caller
    // goes on, which in OpenButtonPopup is the popup's modal loop.
    repaint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (size_t i = 0; i < rects_.size(); ++i) {
      QStyleOptionMenuItem option;
      option.initFrom(this);
      option.rect = rects_[i];
      option.text = texts_[i];
      option.font = font();
      option.fontMetrics = fontMetrics();
      option.menuItemType = QStyleOptionMenuItem::Normal;
      // initFrom can carry the widget's own hover and selection states; clearing them leaves only
      // the strip's hot and pressed indices to decide the look.
      option.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_Sunken);
      if (static_cast<int>(i) == hot_) option.state |= QStyle::State_Selected;
      if (static_cast<int>(i) == pressed_) option.state |= QStyle::State_Sunken;
      style()->drawControl(QStyle::CE_MenuBarItem, &option, &painter, this);
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const int hit = HitTest(event->position().toPoint());
    if (hit >= 0) bar_->OnButtonPress(hit);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // While the keyboard owns the strip or a popup is open, the mouse does not move the hot
    // button.
    if (!hasFocus() && pressed_ < 0) SetHot(HitTest(event->position().toPoint()));
  }
  void leaveEvent(QEvent*) override {
    // Under keyboard focus the hot button stays lit after the mouse leaves.
    if (!hasFocus()) SetHot(-1);
  }
  void focusOutEvent(QFocusEvent*) override { SetHot(-1); }
  void changeEvent(QEvent* event) override {
    // A new font or style changes the measured sizes, so the buttons are laid out again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
    QWidget::changeEvent(event);
  }

 private:
  QSize ButtonSize(const QString& text) const {
    QStyleOptionMenuItem option;
    option.initFrom(this);
    option.text = text;
    option.fontMetrics = fontMetrics();
    return style()->sizeFromContents(QStyle::CT_MenuBarItem, &option, QSize(), this);
  }

  CMenuBar* bar_;
  std::vector<QString> texts_;
  std::vector<QRect> rects_;
  int hot_ = -1;
  int pressed_ = -1;
};

// The bar can be moved but not floated and docks only at the top. The strip and every popup use
// the style object the bar owns.
CMenuBar::CMenuBar(QWidget* parent) : QToolBar(parent), style_(std::make_unique<CMenuBarStyle>()) {
  setObjectName(QStringLiteral("menubar"));
  setMovable(true);
  setFloatable(false);
  setAllowedAreas(Qt::TopToolBarArea);
  strip_ = new MenuButtonStrip(this);
  strip_->setStyle(style_.get());
  strip_->setFont(QApplication::font("QMenu"));
  addWidget(strip_);
  // The filter sees every event in the application; eventFilter uses it both for the popup loop
  // and for the bar's keys.
  qApp->installEventFilter(this);
}

CMenuBar::~CMenuBar() {
  // The filter is removed first, so no event reaches a bar that is being destroyed.
  qApp->removeEventFilter(this);
  // The menus and the strip use the bar's style: they go before it.
  ClearMenus();
  for (QMenu* menu : allContextMenus_) delete menu;
  allContextMenus_.clear();
  delete strip_;
}

bool CMenuBar::Create(QWidget* parent, unsigned id) {
  // Reparents and shows the bar; the id is not used and the call always succeeds.
  setParent(parent);
  setWindowTitle(QString());
  Q_UNUSED(id);
  show();
  return true;
}

void CMenuBar::ClearMenus() {
  for (QMenu* menu : popups_) delete menu;  // submenus are their children
  popups_.clear();
  // allMenus_ held these popups and their submenus, which are now gone.
  allMenus_.clear();
  for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    // Every direct child action tagged with a command id is deleted, whichever menu it was added
    // to; untagged children stay.
    if (action->property(kCommandProperty).isValid()) delete action;
  }
}

unsigned CMenuBar::CommandOf(const QAction* action) {
  return action ? action->property(kCommandProperty).toUInt() : 0;
}

// Builds a popup and its submenus recursively, appending each menu to `all` with the parent before
// its submenus.
QMenu* CMenuBar::BuildPopup(const MenuTemplateItem& item, QWidget* parent, std::vector<QMenu*>* all) {
  auto* menu = new QMenu(QString::fromStdString(item.text), parent);
  menu->setStyle(style_.get());
  menu->setFont(QApplication::font("QMenu"));
  // The press that closes the popup is not replayed to the window beneath, such as the strip
  // button, whose press handler would open a popup again.
  menu->setAttribute(Qt::WA_NoMouseReplay);
  all->push_back(menu);
  for (const MenuTemplateItem& child : item.items) {
    if (child.separator) {
      menu->addSeparator();
    } else if (child.isPopup) {
      QMenu* sub = BuildPopup(child, menu, all);
      menu->addMenu(sub);
    } else {
      // The actions belong to the bar, so that their status tips travel up to the frame.
      auto* action = new QAction(QString::fromStdString(child.text), this);
      action->setProperty(kCommandProperty, child.id);
      connect(action, &QAction::triggered, this, [this, id = child.id] { emit commandTriggered(id); });
      menu->addAction(action);
    }
  }
  // The index is the number of bar popups built so far. A top-level bar popup is appended only
  // after this returns, so it gets its own position and its submenus share it. With three bar
  // buttons, every context popup gets 3.
  const int index = static_cast<int>(popups_.size());
  connect(menu, &QMenu::aboutToShow, this, [this, menu, index] {
    emit initMenuPopup(menu, index);
    if (tracking_.KeyboardOpen()) {
      // Opened from the keyboard: the first item gets selected.
      QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
      // Cleared so that submenus opened later are not preselected as well.
      tracking_.SetKeyboardOpen(false);
    }
  });
  connect(menu, &QMenu::hovered, this, [this](QAction* action) {
    // An item that opens a submenu reports command 0 with the popup flag; separators report
    // nothing.
    if (action->menu()) {
      emit menuSelect(0, MF_HILITE | MF_POPUP);
    } else if (!action->isSeparator()) {
      emit menuSelect(CommandOf(action), MF_HILITE);
    }
  });
  return menu;
}

// Copies the template, so menu_ points at data the bar owns. The image list is recreated at 16 by
// 16 and the image ids are cleared, so images must be loaded again after this call. If the build
// fails, menu_ is left null and ownedMenu_ keeps its earlier copy.
bool CMenuBar::LoadMenuBar(const MenuTemplate& menu, int alphaMode) {
  auto owned = std::make_unique<MenuTemplate>(menu);
  if (!imageList_.Create(16, 16, alphaMode, 0)) {
    lastError_ = "the menu images cannot be created";
    return false;
  }
  commandIds_.clear();
  if (!BuildButtons(*owned)) return false;
  ownedMenu_ = std::move(owned);
  menu_ = ownedMenu_.get();
  return true;
}

// menu_ points at the caller's template, and the image list and image ids are kept as they are.
bool CMenuBar::LoadMenuBarFromHandle(const MenuTemplate* menu) {
  if (menu == nullptr) {
    lastError_ = "no menu to attach";
    return false;
  }
  if (!BuildButtons(*menu)) return false;
  menu_ = menu;
  return true;
}

bool CMenuBar::BuildButtons(const MenuTemplate& menu) {
  // Everything is cleared first, so a template that fails the check below leaves an empty bar with
  // no popups and with menu_ null.
  ClearMenus();
  texts_.clear();
  tracking_.Load(0);
  strip_->SetTexts(texts_);
  menu_ = nullptr;
  // The whole template is checked before anything is built, so a bar is never half built.
  for (const MenuTemplateItem& item : menu) {
    if (!item.isPopup) {
      lastError_ = "menu item \"" + item.text + "\" of the bar opens no popup";
      return false;
    }
  }
  for (const MenuTemplateItem& item : menu) {
    texts_.push_back(item.text);
    popups_.push_back(BuildPopup(item, this, &allMenus_));
  }
  // The tracking needs the count to wrap keyboard moves and to check hit indices.
  tracking_.Load(static_cast<int>(texts_.size()));
  strip_->SetTexts(texts_);
  ApplyImages();
  lastError_.clear();
  return true;
}

bool CMenuBar::LoadMenuImages(unsigned toolbarResourceId) {
  // Reads the tool bar description file for the id and the bitmap of the same id, then loads both
  // through the overload below.
  QFile file(ToolbarResourcePath(toolbarResourceId));
  if (!file.open(QIODevice::ReadOnly)) {
    lastError_ = "no toolbar description " + ToolbarResourcePath(toolbarResourceId).toStdString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  return LoadMenuImages(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())),
      QImage(BitmapResourcePath(toolbarResourceId)));
}

bool CMenuBar::LoadMenuImages(std::span<const uint8_t> description, const QImage& bitmap) {
  const auto toolbar = ParseToolbarResource(description, &lastError_);
  if (!toolbar) return false;
  for (unsigned id : toolbar->commandIds) {
    // Zero ids are skipped, so an image's index is its command's position among the nonzero ids:
    // ids 100, 0, 101 give 101 image 1. The ids are appended to those already loaded.
    if (id != 0) commandIds_.push_back(id);
  }
  if (!imageList_.LoadAlphaBitmap(bitmap)) {
    lastError_ = "the menu image bitmap cannot be read";
    return false;
  }
  ApplyImages();
  return true;
}

// The first position of the command in commandIds_ is also its image index; command 0 never has an
// image.
int CMenuBar::ImageIndexOf(unsigned commandId) const {
  if (commandId == 0) return -1;
  for (size_t i = 0; i < commandIds_.size(); ++i) {
    if (commandIds_[i] == commandId) return static_cast<int>(i);
  }
  return -1;
}

// Actions whose command has no image keep their current icon.
void CMenuBar::ApplyImages() {
  for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    const int index = ImageIndexOf(CommandOf(action));
    if (index >= 0) action->setIcon(imageList_.Icon(index));
  }
}

void CMenuBar::DrawItemClassic(QPainter* painter, const QStyleOptionMenuItem& item, unsigned commandId) const {
  style_->DrawItemClassic(&item, painter, &imageList_, ImageIndexOf(commandId));
}

// The old context popups are deleted before the check, so a template with a non-popup item leaves
// no context popups at all.
bool CMenuBar::LoadPopupMenu(const MenuTemplate& menu) {
  for (QMenu* m : contextPopups_) delete m;
  contextPopups_.clear();
  allContextMenus_.clear();
  for (const MenuTemplateItem& item : menu) {
    if (!item.isPopup) {
      lastError_ = "context menu item \"" + item.text + "\" opens no popup";
      return false;
    }
  }
  // These menus go into allContextMenus_, not allMenus_, so eventFilter never applies the bar's
  // popup-loop handling to them.
  for (const MenuTemplateItem& item : menu) contextPopups_.push_back(BuildPopup(item, this, &allContextMenus_));
  ApplyImages();
  return true;
}

void CMenuBar::TrackContextPopup(int submenuIndex, const QPoint& globalPos) {
  // Once any context popup is loaded, indices refer only to context popups; otherwise they refer
  // to the bar's popups. An index out of range shows nothing.
  usePopupMenu_ = !contextPopups_.empty();
  const std::vector<QMenu*>& menus = usePopupMenu_ ? contextPopups_ : popups_;
  if (submenuIndex < 0 || submenuIndex >= static_cast<int>(menus.size())) return;
  // exec blocks until the popup closes; inPopup_ stays false here, so no switching happens in this
  // loop.
  menus[static_cast<size_t>(submenuIndex)]->exec(globalPos);
}

void CMenuBar::TrackContextPopup(const QString& name, const QPoint& globalPos) {
  const std::vector<QMenu*>& menus = contextPopups_.empty() ? popups_ : contextPopups_;
  for (size_t i = 0; i < menus.size(); ++i) {
    // Titles are the template texts as given, mnemonic marker included, so the name must match
    // exactly; with no match nothing is shown.
    if (menus[i]->title() == name) {
      TrackContextPopup(static_cast<int>(i), globalPos);
      return;
    }
  }
}

// Character 32 drops the bar's keyboard focus and returns false, so others still get the key.
// Character 0 toggles keyboard focus between the first button and the window that had focus, and
// is consumed. Other characters are not handled.
bool CMenuBar::OnKeyMenu(unsigned character) {
  const bool focused = strip_->hasFocus();
  if (character == 32) {
    if (focused) SetKeyboardFocus(-1);
    return false;
  }
  if (character == 0) {
    SetKeyboardFocus(focused ? -1 : 0);
    return true;
  }
  return false;
}

int CMenuBar::ButtonCount() const { return static_cast<int>(texts_.size()); }
QString CMenuBar::ButtonText(int index) const {
  return index >= 0 && index < ButtonCount() ? QString::fromStdString(texts_[static_cast<size_t>(index)]) : QString();
}
QRect CMenuBar::ButtonRect(int index) const { return strip_->ButtonRect(index); }
int CMenuBar::HotItem() const { return strip_->Hot(); }
int CMenuBar::PressedItem() const { return strip_->Pressed(); }
QWidget* CMenuBar::ButtonStrip() const { return strip_; }
QMenu* CMenuBar::Popup(int index) const {
  return index >= 0 && index < static_cast<int>(popups_.size()) ? popups_[static_cast<size_t>(index)] : nullptr;
}

QAction* CMenuBar::FindAction(unsigned commandId) const {
  for (QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
    // Command 0 never matches; the first action with the command wins.
    if (commandId != 0 && CommandOf(action) == commandId) return action;
  }
  return nullptr;
}

void CMenuBar::OnButtonPress(int index) {
  // While a popup loop runs, presses go to eventFilter instead, so they are ignored here.
  if (index < 0 || index >= ButtonCount() || inPopup_) return;
  // A mouse open clears the keyboard flag, so no item is preselected.
  tracking_.ClickButton(index);
  OpenButtonPopup();
}

void CMenuBar::OpenButtonPopup() {
  // If the strip holds keyboard focus, focus goes back to the remembered window before the popup
  // opens.
  if (strip_->hasFocus() && prevFocus_) {
    prevFocus_->setFocus(Qt::OtherFocusReason);
    prevFocus_ = nullptr;
  }
  tracking_.BeginPopup();
  usePopupMenu_ = false;
  const int index = tracking_.Current();
  // Popup gives null for an index out of range; then only the open and close notifications are
  // sent.
  QMenu* popup = Popup(index);
  strip_->SetHot(-1);
  strip_->SetPressed(index);
  emit menuSelect(static_cast<unsigned>(index), kPopupOpenedFlags);
  if (popup) {
    QRect button(strip_->mapToGlobal(ButtonRect(index).topLeft()), ButtonRect(index).size());
    // The button's global rect is clipped to its screen, and the popup opens at the clipped rect's
    // bottom-left corner.
    if (QScreen* screen = strip_->screen()) button = button.intersected(screen->geometry());
    // While the popup's loop runs, the bar's application-wide filter sees its events.
    inPopup_ = true;
    popup->exec(QPoint(button.left(), button.top() + button.height()));
    inPopup_ = false;
  }
  strip_->SetPressed(-1);
  // When the loop ended through a switch, or through a click on the open popup's own button, the
  // tracking has set switching, so no closed notification is sent.
  if (!tracking_.Switching()) emit menuSelect(static_cast<unsigned>(index), kPopupClosedFlags);
}

void CMenuBar::CancelPopups() {
  // Closes the open popup with its open submenus, innermost first.
  for (int guard = 0; guard < 16; ++guard) {
    // activePopupWidget is the topmost popup. The loop ends when none is left, or after 16 rounds
    // even if a popup stays open.
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
}

// Steps run in this order: release the button, close the popups, post the reopen, then move
// keyboard focus. A keyboardFocus below -1 leaves focus alone, and -1 restores the window that had
// it.
void CMenuBar::Apply(const MenuLoopAction& action) {
  if (action.releaseButton) strip_->SetPressed(-1);
  if (action.cancelMenu) CancelPopups();
  if (action.postOpen) PostOpen();
  if (action.keyboardFocus >= -1) SetKeyboardFocus(action.keyboardFocus);
}

// The zero timer runs the open from the event loop, after the current handler has returned.
void CMenuBar::PostOpen() { QTimer::singleShot(0, this, [this] { OnOpenRequest(); }); }

void CMenuBar::OnOpenRequest() {
  if (inPopup_) {
    PostOpen();  // the ending popup's loop has not returned yet
    return;
  }
  // A switch past either end wraps here: -1 opens the last button, and the button count opens the
  // first.
  tracking_.TakeOpenIndex();
  OpenButtonPopup();
}

// Turns an event for one of the bar's menus into a tracking action and returns whether the menu
// must not see the event.
bool CMenuBar::HandleMenuLoopEvent(QMenu* menu, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      // The global position is mapped into strip coordinates, so the pointer over a bar button hit
      // tests as it does in the strip itself.
      const QPoint p = strip_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      const MenuLoopAction action = tracking_.OnLoopMouseMove({p.x(), p.y()}, strip_->HitTest(p));
      Apply(action);
      return action.consume;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      const QPoint p = strip_->mapFromGlobal(mouse->globalPosition().toPoint());
      const MenuLoopAction action = tracking_.OnLoopLeftDown(strip_->HitTest(p));
      Apply(action);
      return action.consume;
    }
    case QEvent::KeyPress: {
      const auto* keyEvent = static_cast<QKeyEvent*>(event);
      // With Alt held, any key is looked up as a button mnemonic.
      if (keyEvent->modifiers() & Qt::AltModifier) {
        const MenuLoopAction action = tracking_.OnLoopMnemonic(MnemonicIndex(keyEvent));
        Apply(action);
        return action.consume;
      }
      const MenuKey key = MenuKeyOf(keyEvent->key());
      // Up, Down, Enter and all other keys are left to the menu.
      if (key != MenuKey::Left && key != MenuKey::Right && key != MenuKey::Escape) return false;
      // The key reaches the innermost open menu: a submenu handles its own Left and
      // Escape, and Right on an item with a submenu opens it.
      const QAction* active = menu->activeAction();
      tracking_.OnSelect(menu == Popup(tracking_.Current()), active && active->menu());
      const MenuLoopAction action = tracking_.OnLoopKey(key);
      Apply(action);
      return action.consume;
    }
    default:
      return false;
  }
}

// Index -1 clears the hot button and gives focus back to the remembered window. Any other index
// first remembers the focused window, unless that window is the strip, so repeated calls keep the
// first one. Then it focuses the strip and lights the button.
void CMenuBar::SetKeyboardFocus(int index) {
  strip_->SetHot(index);
  if (index < 0) {
    if (prevFocus_) prevFocus_->setFocus(Qt::OtherFocusReason);
    prevFocus_ = nullptr;
    return;
  }
  QWidget* focus = QApplication::focusWidget();
  if (focus != strip_) prevFocus_ = focus;
  strip_->setFocus(Qt::ShortcutFocusReason);
  strip_->SetHot(index);
}

int CMenuBar::MnemonicIndex(const QKeyEvent* event) const {
  std::vector<std::u32string> texts;
  for (const std::string& text : texts_) texts.push_back(QString::fromStdString(text).toStdU32String());
  // The first button whose mnemonic matches wins; -1 means none.
  return FindMnemonic(texts, KeyCharacter(event));
}

bool CMenuBar::PreTranslateKey(QKeyEvent* event) {
  const MenuKey key = MenuKeyOf(event->key());
  const bool alt = event->modifiers() & Qt::AltModifier;
  // Mnemonics are looked up only for keys other than the arrows, Enter and Escape.
  const int mnemonic = key == MenuKey::Other ? MnemonicIndex(event) : -1;
  const MenuBarKeyAction action = tracking_.OnFrameKey(key, alt, strip_->hasFocus(), strip_->Hot(), mnemonic);
  switch (action.kind) {
    case MenuBarKeyAction::None:
      return false;
    case MenuBarKeyAction::OpenNow:
      // OpenNow runs the popup inside this key event; PostOpen runs it later through the zero
      // timer.
      OpenButtonPopup();
      return true;
    case MenuBarKeyAction::PostOpen:
      PostOpen();
      return true;
    case MenuBarKeyAction::RestoreFocus:
      SetKeyboardFocus(-1);
      return true;
    case MenuBarKeyAction::MoveHot:
      strip_->SetHot(action.index);
      return true;
  }
  return false;
}

bool CMenuBar::eventFilter(QObject* watched, QEvent* event) {
  // During a popup loop, only events to the bar's own menus and submenus are handled; every other
  // object's events pass through.
  if (inPopup_) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && std::find(allMenus_.begin(), allMenus_.end(), menu) != allMenus_.end()) {
      return HandleMenuLoopEvent(menu, event);
    }
    return false;
  }
  // Outside a popup, only key presses count, and only while the bar is shown and for windows in
  // the bar's own top-level window.
  if (event->type() != QEvent::KeyPress || !isVisible()) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window()) return false;
  // A key travels from the focused window up to its parents: take it at its first stop.
  QWidget* focus = QApplication::focusWidget();
  if (focus ? widget != focus : !widget->isWindow()) return false;
  return PreTranslateKey(static_cast<QKeyEvent*>(event));
}

}  // namespace kv::ui
