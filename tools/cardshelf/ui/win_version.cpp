// Version classification and hover bookkeeping.
#include "ui/win_version.h"

namespace kv::ui {

// Win32s maps directly. NT is decided by major version, then minor. Windows9x and Other share the
// rules after the switch.
WinVersion ClassifyWinVersion(const OsVersion& v) {
  switch (v.platform) {
    case OsPlatform::Win32s:
      return WV_WIN32S;
    case OsPlatform::NT:
      // Any NT 4.x counts as WV_NT4, whatever the minor version.
      if (v.major == 4) return WV_NT4;
      if (v.major == 5 && v.minor == 0) return WV_WIN2000;
      if (v.major == 5 && v.minor == 1) return WV_WINXP;
      // Every other NT version, such as 3.51, 5.2 or 6.x, gives WV_NT.
      return WV_NT;
    case OsPlatform::Windows9x:
    case OsPlatform::Other:
      break;
  }
  // Only 4.10 and 4.90 are singled out; every other 9x or Other version, including 4.0, gives
  // WV_WIN95.
  if (v.major == 4 && v.minor == 10) return WV_WIN98;
  if (v.major == 4 && v.minor == 90) return WV_WINME;
  return WV_WIN95;
}

// WV_UNKNOWN marks "not known yet". ClassifyWinVersion never returns it, so a stored result is
// final, while a failed query stores nothing and the next call retries.
WinVersion WinVersionCache::Get() {
  if (kept_ != WV_UNKNOWN) return kept_;
  // A missing query function counts the same as a failed query.
  const std::optional<OsVersion> reported = query_ ? query_() : std::nullopt;
  if (!reported) return WV_UNKNOWN;
  kept_ = ClassifyWinVersion(*reported);
  return kept_;
}

WinVersion GetWinVersion() {
  // The function-local static is built on the first call; its fixed NT 10.0 report always gives
  // WV_NT.
  static WinVersionCache cache([] { return std::optional<OsVersion>(OsVersion{OsPlatform::NT, 10, 0}); });
  return cache.Get();
}

// Only the repaint and recalcFrame fields are set, from the Init flags; trackLeave and cancelLeave
// are left unchanged.
void HoverState::Changed(Effects* effects) const {
  if (!effects) return;
  effects->repaint = (flags_ & kRepaint) != 0;
  effects->recalcFrame = (flags_ & kRecalcFrame) != 0;
}

// Returns true only on the change from not over to over. Later moves may switch the tracked target
// but never report an entry.
bool HoverState::OnMouseMove(const void* tracked, Effects* effects) {
  if (!tracked) tracked = window_;
  if (!over_) {
    over_ = true;
    Changed(effects);
    if (effects) effects->trackLeave = tracked;
    tracked_ = tracked;
    return true;
  }
  // While already over, a new target takes over leave tracking: the old one is cancelled and the
  // new one tracked.
  if (tracked != tracked_) {
    if (effects) {
      effects->cancelLeave = tracked_;
      effects->trackLeave = tracked;
    }
    tracked_ = tracked;
  }
  return false;
}

// Only a leave from the currently tracked target ends hover and reports effects; any other leave
// returns false and changes nothing.
bool HoverState::OnMouseLeave(const void* tracked, Effects* effects) {
  if (!tracked) tracked = window_;
  if (tracked != tracked_) return false;
  over_ = false;
  Changed(effects);
  return true;
}

}  // namespace kv::ui
