// CAlphaToolBar: a toolbar description and its bitmap turned into flat buttons.
#include "ui/alpha_toolbar.h"

#include <QFile>
#include <QToolButton>

#include "ui/toolbar_resource.h"

namespace kv::ui {

namespace {

constexpr char kCommandProperty[] = "kvCommandId";

}  // namespace

CAlphaToolBar::CAlphaToolBar(QWidget* parent) : QToolBar(parent) {
  // Actions without a command id, such as separators, read as 0 and emit nothing.
  connect(this, &QToolBar::actionTriggered, this, [this](QAction* action) {
    if (const unsigned id = CommandOf(action)) emit commandTriggered(id);
  });
}

CAlphaToolBar::~CAlphaToolBar() = default;

bool CAlphaToolBar::Create(QWidget* parent, unsigned id) {
  setParent(parent);
  id_ = id;
  setObjectName(QStringLiteral("toolbar-%1").arg(id));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  show();
  return true;
}

unsigned CAlphaToolBar::CommandOf(const QAction* action) {
  // A missing property converts to 0, which the class treats as no command.
  return action ? action->property(kCommandProperty).toUInt() : 0;
}

QAction* CAlphaToolBar::ButtonForCommand(unsigned commandId) const {
  for (QAction* action : actions()) {
    // Command 0 never matches, so separators cannot be found this way.
    if (CommandOf(action) == commandId && commandId != 0) return action;
  }
  return nullptr;
}

void CAlphaToolBar::ClearButtons() {
  const QList<QAction*> old = actions();
  clear();
  // The action list is taken before clear() so the removed actions can still be deleted
  // afterwards.
  qDeleteAll(old);
}

bool CAlphaToolBar::LoadToolBar(unsigned resourceId, int alphaMode) {
  QFile file(ToolbarResourcePath(resourceId));
  if (!file.open(QIODevice::ReadOnly)) {
    lastError_ = "no toolbar description " + ToolbarResourcePath(resourceId).toStdString();
    return false;
  }
  const QByteArray bytes = file.readAll();
  const QImage bitmap(BitmapResourcePath(resourceId));
  if (bitmap.isNull()) {
    lastError_ = "no bitmap " + BitmapResourcePath(resourceId).toStdString();
    return false;
  }
  return LoadToolBar(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                              static_cast<size_t>(bytes.size())),
                     bitmap, alphaMode);
}

bool CAlphaToolBar::LoadToolBar(std::span<const uint8_t> description, const QImage& bitmap, int alphaMode) {
  // Buttons are cleared first, so any failure below leaves an empty toolbar with lastError_ saying
  // why.
  ClearButtons();
  const auto toolbar = ParseToolbarResource(description, &lastError_);
  if (!toolbar) return false;
  if (!images_.Create(toolbar->width, toolbar->height, alphaMode, static_cast<int>(toolbar->commandIds.size())) ||
      !images_.LoadAlphaBitmap(bitmap)) {
    lastError_ = "the toolbar bitmap cannot be read as images of " + std::to_string(toolbar->width) + " x " +
                 std::to_string(toolbar->height);
    return false;
  }
  // Fewer images than buttons fails; spare images are allowed and left unused.
  if (images_.Count() < toolbar->ImageCount()) {
    lastError_ = "the toolbar bitmap holds " + std::to_string(images_.Count()) + " images for " +
                 std::to_string(toolbar->ImageCount()) + " buttons";
    return false;
  }
  int image = 0;
  // A 0 id becomes a separator and uses no image, so ids 1, 0, 2 take images 0 and 1.
  for (unsigned id : toolbar->commandIds) {
    if (id == 0) {
      addSeparator();
      continue;
    }
    QAction* action = addAction(images_.Icon(image++), QString());
    action->setProperty(kCommandProperty, id);
  }
  lastError_.clear();
  // Buttons are 8 pixels wider and 7 taller than their images, so 16 by 15 images give 24 by 22
  // buttons.
  SetSizes(QSize(toolbar->width + 8, toolbar->height + 7), QSize(toolbar->width, toolbar->height));
  return true;
}

void CAlphaToolBar::SetSizes(QSize button, QSize image) {
  buttonSize_ = button;
  setIconSize(image);
  for (QAction* action : actions()) {
    // Separators have no QToolButton and are skipped by the cast.
    if (auto* tool = qobject_cast<QToolButton*>(widgetForAction(action))) {
      tool->setFixedSize(button);
      tool->setAutoRaise(true);
    }
  }
}

}  // namespace kv::ui
