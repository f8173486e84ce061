// Hover tracking on Qt windows and the docked-parent test.
#include "ui/window_tools.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>

namespace kv::ui {

// The Qt window is kept for applying effects and also passed to HoverState as the default tracked
// target.
void CMouseHoverTracker::Init(QWidget* window, unsigned flags) {
  window_ = window;
  state_.Init(window, flags);
}

// repaint schedules a widget update, and recalcFrame asks the layout to recompute geometry.
void CMouseHoverTracker::Apply(const HoverState::Effects& effects) {
  if (!window_) return;
  if (effects.repaint) window_->update();
  if (effects.recalcFrame) window_->updateGeometry();
}

// Without a window, no effects are applied and false is returned. A null target means the window
// itself.
bool CMouseHoverTracker::OnMouseMove(QWidget* tracked) {
  if (!window_) return false;
  HoverState::Effects effects;
  const bool entered = state_.OnMouseMove(tracked, &effects);
  Apply(effects);
  return entered;
}

bool CMouseHoverTracker::OnMouseLeave(QWidget* tracked) {
  if (!window_) return false;
  HoverState::Effects effects;
  const bool left = state_.OnMouseLeave(tracked, &effects);
  Apply(effects);
  return left;
}

// True only when the window's parent is a non-floating QDockWidget or QToolBar whose own parent is
// a QMainWindow. A null window or any other parent type gives false.
bool IsParentInDockBar(const QWidget* window) {
  const QWidget* parent = window ? window->parentWidget() : nullptr;
  if (!parent || !qobject_cast<const QMainWindow*>(parent->parentWidget())) return false;
  if (const auto* dock = qobject_cast<const QDockWidget*>(parent)) return !dock->isFloating();
  if (const auto* bar = qobject_cast<const QToolBar*>(parent)) return !bar->isFloating();
  return false;
}

}  // namespace kv::ui
