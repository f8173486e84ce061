// Window utilities' logic: version classification and caching, hover bookkeeping.
#include <gtest/gtest.h>

#include "ui/win_version.h"

namespace kv::ui {
namespace {

// Other follows the 9x rules, so 4.10 gives WV_WIN98. NT versions outside 4.x, 5.0 and 5.1 (3.51,
// 5.2, 6.1, 10.0) all fall back to WV_NT.
TEST(WinVersion, ClassifiesReportedVersions) {
  struct Case {
    OsPlatform platform;
    unsigned major, minor;
    WinVersion expected;
  };
  const Case cases[] = {
      {OsPlatform::Win32s, 3, 10, WV_WIN32S},   {OsPlatform::Windows9x, 4, 0, WV_WIN95},
      {OsPlatform::Windows9x, 4, 10, WV_WIN98}, {OsPlatform::Windows9x, 4, 90, WV_WINME},
      {OsPlatform::Other, 4, 10, WV_WIN98},     {OsPlatform::NT, 3, 51, WV_NT},
      {OsPlatform::NT, 4, 0, WV_NT4},           {OsPlatform::NT, 5, 0, WV_WIN2000},
      {OsPlatform::NT, 5, 1, WV_WINXP},         {OsPlatform::NT, 5, 2, WV_NT},
      {OsPlatform::NT, 6, 1, WV_NT},            {OsPlatform::NT, 10, 0, WV_NT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyWinVersion({c.platform, c.major, c.minor}), c.expected) << c.major << "." << c.minor;
  }
  // The process-wide cache queries a fixed report of NT 10.0, which classifies as WV_NT.
  EXPECT_EQ(GetWinVersion(), WV_NT);
}

// A failed query (nullopt) is not stored, so every Get asks again. The first successful answer is
// stored and never queried again.
TEST(WinVersion, FirstSuccessIsKeptAndFailuresAreRetried) {
  int calls = 0;
  std::optional<OsVersion> answer;
  WinVersionCache cache([&] {
    ++calls;
    return answer;
  });
  EXPECT_EQ(cache.Get(), WV_UNKNOWN);
  EXPECT_EQ(cache.Get(), WV_UNKNOWN);
  // Both failed Gets reached the query, so there were two calls.
  EXPECT_EQ(calls, 2);
  answer = OsVersion{OsPlatform::NT, 5, 1};
  EXPECT_EQ(cache.Get(), WV_WINXP);
  answer = OsVersion{OsPlatform::NT, 5, 0};
  // The cached WV_WINXP wins over the changed answer, and the count stays at 3 because no further
  // query is made.
  EXPECT_EQ(cache.Get(), WV_WINXP);
  EXPECT_EQ(calls, 3);
}

TEST(HoverState, EntersOnceAndLeavesOnlyForTheTrackedWindow) {
  int window = 0, child = 0, other = 0;
  HoverState h;
  // Only kRepaint is set, so entering reports a repaint but no frame recalculation.
  h.Init(&window, HoverState::kRepaint);
  HoverState::Effects fx;
  // A null target means the window given to Init, so leave tracking starts on &window.
  EXPECT_TRUE(h.OnMouseMove(nullptr, &fx));
  EXPECT_TRUE(fx.repaint);
  EXPECT_FALSE(fx.recalcFrame);
  EXPECT_EQ(fx.trackLeave, &window);
  // Moving again over the same target is not a new entry and returns false.
  EXPECT_FALSE(h.OnMouseMove(&window));
  // A leave from a window that is not being tracked is ignored, so hover stays on.
  EXPECT_FALSE(h.OnMouseLeave(&other));
  EXPECT_TRUE(h.IsOver());

  fx = {};
  EXPECT_FALSE(h.OnMouseMove(&child, &fx));  // tracking moves to the child window
  EXPECT_EQ(fx.cancelLeave, &window);
  EXPECT_EQ(fx.trackLeave, &child);
  // A null target resolves to the window, which is no longer the tracked one, so this leave is
  // ignored.
  EXPECT_FALSE(h.OnMouseLeave(nullptr));
  EXPECT_TRUE(h.OnMouseLeave(&child));
  EXPECT_FALSE(h.IsOver());
  // After a real leave, the next move counts as a fresh entry.
  EXPECT_TRUE(h.OnMouseMove(nullptr));
}

}  // namespace
}  // namespace kv::ui
