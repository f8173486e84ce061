// Window utilities for controls: the running system's version class (win_version.h), a
// tracker that tells a window when the mouse enters and leaves it, and the test whether
// a window's parent is a bar docked in its frame.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/win_version.h"

namespace kv::ui {

// Call OnMouseMove from the window's mouse moves and OnMouseLeave from its leave events
// (Qt delivers leave events to every window, so no further tracking is requested).
// Flag 1 repaints the window on every change, flag 2 recomputes its geometry.
class CMouseHoverTracker {
 public:
  void Init(QWidget* window, unsigned flags);
  // True when the mouse has just entered; a null window means the tracker's own.
  bool OnMouseMove(QWidget* tracked = nullptr);
  // True when the call ended the hover.
  bool OnMouseLeave(QWidget* tracked = nullptr);
  bool IsOver() const { return state_.IsOver(); }

 private:
  void Apply(const HoverState::Effects& effects);

  QPointer<QWidget> window_;
  HoverState state_;
};

// True when the window's parent is a tool bar or dock bar placed (not floating) in a
// main window's bar area.
bool IsParentInDockBar(const QWidget* window);

}  // namespace kv::ui
