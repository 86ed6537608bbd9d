// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a private X server, the pointer moved by the X server: a control's hover
// ends when the pointer goes from it onto a control with a window of its own (the video panel,
// the sliders), however fast it moves, with no move on the window's own surface in between.
#include <QThread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kMetal(200, 90);
constexpr QPoint kSwitchLevel(91, 130);  // shows the scale and the position slider
constexpr QRect kOpen(225, 32, 43, 40);
constexpr QRect kMinimize(243, 8, 24, 25);
constexpr QRect kQuorvi(10, 6, 86, 19);
constexpr int kStartTimeoutMs = 30000;
constexpr int kReactTimeoutMs = 5000;

struct HoverCase {
  const char* what;
  QRect control;              // its place in the window
  QPoint over;                // a point on it
  std::vector<QPoint> moves;  // then these, each one move of the X server's pointer
};

}  // namespace

// The control's hover picture (or the hot link's lime underlined text) shows while the pointer
// is on it, and the control is back to its resting look once the pointer rests on the child.
TEST(HoverOntoChildWindows, TheControlBeforeGetsItsLeaveHoweverFastThePointerMoves) {
  const std::vector<HoverCase> cases = {
      {"Open to the panel in 15 px steps (none on the 8 px of background between)",
       kOpen,
       QPoint(262, 50),
       {QPoint(277, 50), QPoint(292, 50), QPoint(307, 50)}},
      {"the hot link to the panel in one move", kQuorvi, QPoint(50, 15), {QPoint(320, 60)}},
      {"the minimize button to the panel in one move", kMinimize, QPoint(255, 20), {QPoint(300, 20)}},
      {"Open to the position slider in one move", kOpen, QPoint(245, 50), {QPoint(245, 225)}},
  };

  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QuorviSession session(x, {});
  ASSERT_TRUE(session.process.waitForStarted());
  ASSERT_TRUE(session.screen.connected());
  const auto window = [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); };
  const QImage up =
      pollScreen(kStartTimeoutMs, window, [](const QImage& w) { return isMetal(w.pixel(kMetal)); });
  ASSERT_TRUE(isMetal(up.pixel(kMetal))) << "the window did not come up";
  // The scale and the position slider shown.
  ASSERT_TRUE(session.clickAt(kWindowPlace + kSwitchLevel));
  const QImage withSlider = pollScreen(
      kReactTimeoutMs, window, [](const QImage& w) { return !isRootBlack(w.pixel(QPoint(245, 225))); });
  ASSERT_FALSE(isRootBlack(withSlider.pixel(QPoint(245, 225)))) << "the position slider did not show";

  const auto moves = [&](const std::vector<QPoint>& points) {
    // One xdotool call: the moves follow each other as fast as the X server takes them.
    QStringList arguments;
    for (const QPoint p : points) {
      const QPoint s = kWindowPlace + p;
      arguments << QStringLiteral("mousemove") << QString::number(s.x()) << QString::number(s.y());
    }
    return session.xdotool(arguments);
  };
  for (const HoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(moves({QPoint(5, 5) - kWindowPlace}));  // off the window
    QThread::msleep(300);
    const QImage rest = window().copy(c.control);
    ASSERT_TRUE(moves({c.over}));
    const QImage hovered =
        pollScreen(kReactTimeoutMs, window, [&](const QImage& w) { return w.copy(c.control) != rest; });
    ASSERT_TRUE(hovered.copy(c.control) != rest) << "no hover on the control";
    ASSERT_TRUE(moves(c.moves));
    const QImage after =
        pollScreen(kReactTimeoutMs, window, [&](const QImage& w) { return w.copy(c.control) == rest; });
    EXPECT_TRUE(after.copy(c.control) == rest)
        << "the hover stayed while the pointer rests on the child window";
  }
}
