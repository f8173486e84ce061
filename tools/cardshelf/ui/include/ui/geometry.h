// Small integer geometry for the controls' logic (no window system): points, sizes and
// rectangles whose right and bottom edges are excluded, as the controls measure them.
#pragma once

namespace kv::ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // Rounded down also left of or above the origin, so that a rectangle moved by d has
  // its centre moved by exactly d.
  Point Center() const { return {Half(left + right), Half(top + bottom)}; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  Rect Inflate(int d) const { return {left - d, top - d, right + d, bottom + d}; }
  friend bool operator==(const Rect&, const Rect&) = default;

 private:
  static int Half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
};

}  // namespace kv::ui
