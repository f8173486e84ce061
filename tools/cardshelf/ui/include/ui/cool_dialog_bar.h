// CCoolDialogBar: a dock bar hosting a dialog (any QWidget), docked on a side of a main
// window or floating. Docked at the top or bottom it keeps its own height across the
// frame, docked left or right its own width down the frame, floating its remembered size.
// A docked bar has a 3-pixel sizing edge on its inner side (drawn raised, with a resize
// cursor); dragging it moves a halftone tracker across the frame, releasing the button
// applies the new size, clamped between 32 pixels and the size at the start plus the
// frame's extent, and losing the mouse (another window grabbing it, the frame losing
// activation, Escape) discards it. The dialog always fills the client area inside the
// bar's borders.
//
//   auto* bar = new CCoolDialogBar;
//   if (!bar->Create(mainWindow, treeDialog, "VFS Info",
//                    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC))
//     ...  // placed at the frame's left, as wide as the dialog plus its edge and border
#pragma once

#include <QDockWidget>
#include <QPointer>
#include <memory>

#include "ui/dock_geometry.h"

class QMainWindow;

namespace kv::ui {

inline constexpr unsigned WS_CHILD = 0x40000000;
inline constexpr unsigned WS_VISIBLE = 0x10000000;
inline constexpr unsigned WS_CLIPSIBLINGS = 0x04000000;
inline constexpr unsigned WS_CLIPCHILDREN = 0x02000000;

class CoolBarFrame;
class EventFilterFunction;

class CCoolDialogBar : public QDockWidget {
  Q_OBJECT

 public:
  explicit CCoolDialogBar(QWidget* parent = nullptr);
  ~CCoolDialogBar() override;

  // Hosts `dialog` (not owned: it becomes the bar's child and lives as long as its owner
  // keeps it) in a bar titled `title`. A main window as parent places the bar on the
  // side its alignment style names (left without one). False without a parent or a
  // dialog, or for a style with both a fixed and a dynamic size.
  virtual bool Create(QWidget* parent, QWidget* dialog, const QString& title, unsigned style);

  // Where the bar is: the side of the main window it is docked on, or None when it
  // floats or is a plain child.
  DockSide Side() const;
  bool IsHorizontal() const { return IsHorizontalSide(Side()); }
  // The size the bar answers the frame for its place (see CoolBarGeometry).
  QSize CalcFixedLayout(bool stretch) const;
  const CoolBarGeometry& Geometry() const { return geometry_; }
  unsigned BarStyle() const { return barStyle_; }
  // The sizing edge in the bar's coordinates (empty when floating or not docked).
  QRect SizingEdgeRect() const;
  // The hosted dialog's area in the bar's coordinates.
  QRect ClientRect() const;
  bool IsTracking() const { return drag_.IsTracking(); }
  // The bar itself is being dragged by its border.
  bool IsMoving() const { return moving_; }
  QWidget* HostedDialog() const { return dialog_; }
  // The tracker while the edge is dragged, in the frame's coordinates.
  QRect TrackerRect() const;

 protected:
  bool event(QEvent* event) override;

 private:
  friend class CoolBarFrame;

  QMainWindow* DockSite() const;
  void Relayout();
  void ApplyDockedSize();
  void BeginEdgeDrag(const QPoint& framePoint);
  void MoveEdgeDrag(const QPoint& framePoint);
  void EndEdgeDrag(bool accept);
  void BeginMove(const QPoint& global);
  void Move(const QPoint& global);
  void EndMove(bool accept, const QPoint& global);
  void WatchCapture();
  void StopWatchingCapture();

  CoolBarGeometry geometry_;
  EdgeDrag drag_;
  unsigned barStyle_ = 0;
  CoolBarFrame* frame_ = nullptr;
  QWidget* emptyTitle_ = nullptr;
  QPointer<QWidget> dialog_;
  QWidget* tracker_ = nullptr;
  QPoint trackerOrigin_;  // the frame's top-left in the dock site
  bool ending_ = false;
  bool moving_ = false;
  QPoint movePress_;      // where the border was pressed, in global coordinates
  QRect moveStart_;       // the bar's rectangle then, in the frame's coordinates
  std::unique_ptr<EventFilterFunction> captureWatch_;
};

}  // namespace kv::ui
