// CCoolDialogBar: a control bar hosting a dialog (any QWidget). Created, it is a plain
// child of its frame, laid out on the side its alignment style names: as wide as the
// dialog plus its edge and border on the left or right, as high on the top or bottom,
// with no sizing edge; it can be neither moved nor sized nor floated. Docked into one of
// the frame's dock bars (Dock), on a side its docking style enables, it keeps its own
// height across the frame at the top or bottom and its own width down the frame on the
// left or right, and floats with its remembered size when dragged off the frame's edges.
// A docked bar has a 3-pixel sizing edge on its inner side (drawn raised, with a resize
// cursor); dragging it moves a halftone tracker across the frame, releasing the button
// applies the new size, clamped between 32 pixels and the size at the start plus the
// frame's extent, and losing the mouse (another window grabbing it, the frame losing
// activation, Escape) discards it. The dialog always fills the client area inside the
// bar's borders.
//
//   auto* bar = new CCoolDialogBar;     // after the frame's central widget is set
//   if (!bar->Create(mainWindow, treeDialog, "VFS Info",
//                    WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | CBRS_SIZE_DYNAMIC))
//     ...  // at the frame's left, as wide as the dialog plus its edge and border
//   bar->EnableDocking(CBRS_ALIGN_ANY);  // and, to dock it: bar->Dock(DockSide::Left)
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "ui/dock_geometry.h"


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
  // keeps it) in a bar titled `title`, a plain child of `parent`. A main window as parent
  // lays the bar out beside its central widget (which it keeps) on the side the alignment
  // style names (left without one). False without a parent or a dialog, or for a style
  // with both a fixed and a dynamic size.
  virtual bool Create(QWidget* parent, QWidget* dialog, const QString& title, unsigned style);
  // The sides of the frame (CBRS_ALIGN_* bits) the bar may be docked on.
  void EnableDocking(unsigned alignStyle) { dockingStyle_ = alignStyle & CBRS_ALIGN_ANY; }
  // Docks the bar into the main window's dock bar on `side`, as the frame does for its
  // docking bars. False when the bar's frame is no main window or docking on that side
  // is not enabled.
  bool Dock(DockSide side);

  // Where the bar is: the side of the main window it is docked on, or None when it
  // floats or is a plain child.
  DockSide Side() const;
  bool IsDocked() const { return docked_; }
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

  QMainWindow* DockSite() const { return site_; }
  bool DockingEnabled(DockSide side) const;
  void SetDockFeatures(bool docked);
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
  unsigned dockingStyle_ = 0;
  bool docked_ = false;              // in a dock bar of the frame (or floating from one)
  QPointer<QMainWindow> site_;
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
