// Window utilities without a window: the classification of the running system's version
// and the hover state of CMouseHoverTracker.
#pragma once

#include <functional>
#include <optional>

namespace kv::ui {

enum WinVersion {
  WV_UNKNOWN = 0,
  WV_WIN32S = 1,
  WV_WIN95 = 2,
  WV_WIN98 = 3,
  WV_WINME = 4,
  WV_NT = 5,
  WV_NT4 = 6,
  WV_WIN2000 = 7,
  WV_WINXP = 8,
};

enum class OsPlatform { Win32s, Windows9x, NT, Other };

// What a version query reports.
struct OsVersion {
  OsPlatform platform = OsPlatform::NT;
  unsigned major = 0;
  unsigned minor = 0;
};

// Classifies a reported version; an unknown platform counts as Windows 9x.
WinVersion ClassifyWinVersion(const OsVersion& version);

// Keeps the first successful classification for the life of the object; a failed query
// answers WV_UNKNOWN and is asked again next time.
class WinVersionCache {
 public:
  using Query = std::function<std::optional<OsVersion>()>;
  explicit WinVersionCache(Query query) : query_(std::move(query)) {}
  WinVersion Get();

 private:
  Query query_;
  WinVersion kept_ = WV_UNKNOWN;
};

// The running system's version class. The desktop these controls run on answers as a
// current NT system (version 10.0), which classifies as WV_NT.
WinVersion GetWinVersion();

// Enter/leave bookkeeping of a hover tracker. Windows are opaque handles here.
class HoverState {
 public:
  enum Flag : unsigned { kRepaint = 1, kRecalcFrame = 2 };
  // What the owner must do after a call.
  struct Effects {
    bool repaint = false;
    bool recalcFrame = false;
    const void* trackLeave = nullptr;   // start leave tracking of this window
    const void* cancelLeave = nullptr;  // stop leave tracking of this window
  };

  void Init(const void* window, unsigned flags) {
    window_ = window;
    flags_ = flags;
  }
  // True when the mouse has just entered. A null tracked window means the tracker's.
  bool OnMouseMove(const void* tracked, Effects* effects = nullptr);
  // True when the call ended the hover.
  bool OnMouseLeave(const void* tracked, Effects* effects = nullptr);
  bool IsOver() const { return over_; }
  const void* Window() const { return window_; }

 private:
  void Changed(Effects* effects) const;

  const void* window_ = nullptr;
  const void* tracked_ = nullptr;
  unsigned flags_ = 0;
  bool over_ = false;
};

}  // namespace kv::ui
