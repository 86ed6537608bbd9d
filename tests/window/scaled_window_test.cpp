// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a scaled screen (QT_SCALE_FACTOR on a private X server): the window at
// its designed place and size in device pixels, see-through where the skin is red, the finer
// pictures on screen, and a drag that moves it by the pointer's offset.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"
#include "ui/skin.h"

namespace {

// Large enough for the window at twice its size at twice its place, and a drag beyond.
constexpr QSize kScreen(2560, 1600);
constexpr int kStartTimeoutMs = 30000;
constexpr int kReactTimeoutMs = 10000;

// Logical points in the main window.
constexpr QPoint kMetal(200, 90);
constexpr QPoint kPlayIndicator(22, 37);
constexpr QPoint kStopPlace(96, 32);  // the Stop picture, 43 x 40
constexpr QPoint kSwitchLevelKey(91, 130);
constexpr QPoint kPositionSlider(200, 222);  // shown with the scale

struct ScaledCase {
  const char* factor;  // QT_SCALE_FACTOR
  double ratio;
  QPoint place;  // the designed place (442, 205) in device pixels
  QSize size;    // 443 x 243 in device pixels
};

class ScaledWindow : public testing::TestWithParam<ScaledCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().factor));
    session.emplace(x, QStringList{song}, env);
    ASSERT_TRUE(session->process.waitForStarted());
    ASSERT_TRUE(session->screen.connected());
  }

  QPoint device(QPoint logical) const {
    return QPoint(qRound(logical.x() * GetParam().ratio), qRound(logical.y() * GetParam().ratio));
  }
  QImage screen() { return session->screen.read(QRect(QPoint(0, 0), kScreen)); }

  bool waitForPlayingWindowAt(QPoint place) {
    const auto ready = [&](const QImage& s) {
      return isMetal(s.pixel(place + device(kMetal))) && isLitGreen(s.pixel(place + device(kPlayIndicator)));
    };
    return ready(pollScreen(
        kStartTimeoutMs, [&] { return screen(); }, ready));
  }

  // The main window's place and size as the X server has them.
  QRect windowGeometry() {
    QString out;
    if (!session->xdotool(
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^Quorvi$"), QStringLiteral("getwindowgeometry")},
            &out)) {
      return {};
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(out);
    if (!m.hasMatch()) {
      return {};
    }
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
  }

  XvfbServer x{kScreen.width(), kScreen.height()};
  QTemporaryDir dir;
  QString song;
  std::optional<QuorviSession> session;
};

TEST_P(ScaledWindow, SitsAtItsDesignedPlaceInDevicePixelsSeeThroughWhereRed) {
  const ScaledCase& c = GetParam();
  ASSERT_TRUE(waitForPlayingWindowAt(c.place));
  EXPECT_EQ(windowGeometry(), QRect(c.place, c.size));

  // Show the scale and the position slider: the window's lowest rows are drawn then.
  ASSERT_TRUE(session->clickAt(c.place + device(kSwitchLevelKey)));
  const QImage shot = pollScreen(
      kReactTimeoutMs, [&] { return screen(); },
      [&](const QImage& s) { return !isRootBlack(s.pixel(c.place + device(kPositionSlider))); });
  ASSERT_FALSE(isRootBlack(shot.pixel(c.place + device(kPositionSlider))));

  // No pure red anywhere on screen: every red pixel of the skin is see-through.
  const QRect area(c.place, c.size);
  int red = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int col = area.left(); col <= area.right(); ++col) {
      if ((shot.pixel(col, y) & RGB_MASK) == 0xff0000u) {
        ++red;
      }
    }
  }
  EXPECT_EQ(red, 0);
  // The desktop shows through the window's red left columns, the background's top-left and
  // top-right corners, and the strip under the volume slider's hidden place at the left end.
  EXPECT_TRUE(isRootBlack(shot.pixel(c.place + device(QPoint(0, 90)))));
  EXPECT_TRUE(isRootBlack(shot.pixel(c.place + QPoint(0, 0))));
  EXPECT_TRUE(isRootBlack(shot.pixel(c.place + QPoint(c.size.width() - 1, 0))));
  EXPECT_TRUE(isRootBlack(shot.pixel(c.place + device(QPoint(5, 152)))));
  // The drawn parts reach the window's right and bottom edges: the background's metal runs to
  // x 440 (two outline columns follow), the position slider to the last row.
  EXPECT_TRUE(isMetal(shot.pixel(c.place + device(QPoint(440, kMetal.y())))));
  EXPECT_FALSE(isRootBlack(shot.pixel(c.place + QPoint(device(kPositionSlider).x(), c.size.height() - 2))));
}

TEST_P(ScaledWindow, ADragMovesTheWindowByThePointersOffset) {
  const ScaledCase& c = GetParam();
  ASSERT_TRUE(waitForPlayingWindowAt(c.place));
  const QPoint grab = c.place + device(kMetal);
  // An offset of whole logical pixels at this ratio, so the move is exact in device pixels.
  const QPoint offset = device(QPoint(118, 104));
  ASSERT_TRUE(session->dragWithLeftButton(grab, grab + offset));
  const QPoint moved = c.place + offset;
  EXPECT_TRUE(waitForPlayingWindowAt(moved));
  EXPECT_EQ(windowGeometry(), QRect(moved, c.size));
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScaledWindow,
                         testing::Values(ScaledCase{"2", 2.0, QPoint(884, 410), QSize(886, 486)},
                                         ScaledCase{"1.5", 1.5, QPoint(663, 308), QSize(665, 365)}),
                         [](const testing::TestParamInfo<ScaledCase>& row) {
                           return row.param.ratio == 2.0 ? std::string("x2") : std::string("x1_5");
                         });

// What shows the desktop through the main window at `factor` (QT_SCALE_FACTOR), placed at
// `place`, `size` device pixels: true where the desktop's colour is seen. The pointer rests off
// the window, no file is open.
std::vector<bool> seeThrough(const char* factor, QPoint place, QSize size, double ratio) {
  constexpr QRgb kDesktop = 0x0102fau;  // a colour the skin does not use
  XvfbServer x(kScreen.width(), kScreen.height());
  EXPECT_TRUE(x.running());
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
  QuorviSession session(x, {}, env);
  EXPECT_TRUE(session.process.waitForStarted());
  EXPECT_TRUE(session.screen.paintDesktop(kDesktop));
  EXPECT_TRUE(session.xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
  const QPoint metal(qRound(kMetal.x() * ratio), qRound(kMetal.y() * ratio));
  const QImage shot = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(place, size)); },
      [&](const QImage& w) { return isMetal(w.pixel(metal)); }, 100);
  EXPECT_TRUE(isMetal(shot.pixel(metal))) << factor << ": the window did not come up";
  std::vector<bool> through(static_cast<std::size_t>(size.width() * size.height()));
  for (int y = 0; y < size.height(); ++y) {
    for (int col = 0; col < size.width(); ++col) {
      through[static_cast<std::size_t>(y * size.width() + col)] = (shot.pixel(col, y) & RGB_MASK) == kDesktop;
    }
  }
  return through;
}

// The shape on a scaled screen is the key area of the window's logical pixels, scaled: a device
// pixel is see-through exactly when the logical pixel it mostly belongs to (the one that holds
// its centre) is see-through at 1x, so an outline of the skin one logical pixel wide survives at
// every ratio, and the see-through area grows with the ratio squared.
TEST(ScaledWindowShape, ADevicePixelIsSeeThroughWhenTheLogicalPixelItMostlyBelongsToIs) {
  const QSize logical(443, 243);
  const std::vector<bool> key = seeThrough("1", QPoint(442, 205), logical, 1.0);
  const long keyArea = std::count(key.begin(), key.end(), true);
  std::cout << "1x: " << keyArea << " see-through pixels\n";
  ASSERT_GT(keyArea, 0);
  for (const ScaledCase& c : {ScaledCase{"1.5", 1.5, QPoint(663, 308), QSize(665, 365)},
                              ScaledCase{"2", 2.0, QPoint(884, 410), QSize(886, 486)}}) {
    const std::vector<bool> device = seeThrough(c.factor, c.place, c.size, c.ratio);
    long shown = 0;
    long cut = 0;      // drawn at 1x, see-through here
    long kept = 0;     // see-through at 1x, drawn here
    long through = 0;  // see-through here
    // The logical pixel a device pixel mostly belongs to; the device pixel that two share
    // equally (at 1.5) belongs to the first, as Qt rounds the shape's edges halves upwards.
    const auto logicalOf = [&](int d, int limit) {
      return std::min(limit - 1, static_cast<int>(std::ceil((d + 0.5) / c.ratio - 1e-9)) - 1);
    };
    for (int y = 0; y < c.size.height(); ++y) {
      for (int col = 0; col < c.size.width(); ++col) {
        const bool expected = key[static_cast<std::size_t>(logicalOf(y, logical.height()) * logical.width() +
                                                           logicalOf(col, logical.width()))];
        const bool actual = device[static_cast<std::size_t>(y * c.size.width() + col)];
        through += actual ? 1 : 0;
        cut += actual && !expected ? 1 : 0;
        kept += !actual && expected ? 1 : 0;
        shown += !actual ? 1 : 0;
      }
    }
    std::cout << c.factor << "x: " << through << " see-through device pixels (" << keyArea << " x "
              << c.ratio * c.ratio << " = " << keyArea * c.ratio * c.ratio << ")\n";
    EXPECT_EQ(cut, 0) << c.factor << ": device pixels of drawn logical pixels see-through";
    EXPECT_EQ(kept, 0) << c.factor << ": device pixels of see-through logical pixels drawn";
    // The background's black left outline (logical column 2) is on screen, all its device columns.
    for (int col = 0; logicalOf(col, logical.width()) <= 2; ++col) {
      if (logicalOf(col, logical.width()) == 2) {
        EXPECT_FALSE(device[static_cast<std::size_t>(qRound(90 * c.ratio) * c.size.width() + col)])
            << c.factor << ": device column " << col << " of the left outline";
      }
    }
    EXPECT_GT(shown, 0);
  }
}

// At 2x the buttons show the painter's finer drawing pixel for pixel, which differs from the
// ordinary picture doubled where the painter draws finer detail (edges, shading, symbols).
TEST(ScaledWindowPictures, AButtonAtTwiceTheRatioIsTheFinerDrawingNotTheOrdinaryOneDoubled) {
  XvfbServer x(kScreen.width(), kScreen.height());
  ASSERT_TRUE(x.running());
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QProcessEnvironment env;
  env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  QuorviSession session(x, {song}, env);
  ASSERT_TRUE(session.process.waitForStarted());
  const QPoint place(884, 410);
  const QRect stop(place + 2 * kStopPlace, QSize(86, 80));
  const QImage fine = Skin::load(2.0).stop.convertToFormat(QImage::Format_RGB32);
  // The Stop picture shows its default state once the window is up and the pointer is away.
  const QImage shot = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(stop); },
      [&](const QImage& s) {
        QImage logical = fine;
        logical.setDevicePixelRatio(1.0);
        return s == logical;
      },
      100);
  QImage expected = fine;
  expected.setDevicePixelRatio(1.0);
  ASSERT_EQ(shot.size(), expected.size());
  EXPECT_EQ(shot, expected) << "the Stop button on screen is not the 2x picture";
  const QImage doubled = Skin::load(1.0).stop.convertToFormat(QImage::Format_RGB32).scaled(86, 80);
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int col = 0; col < shot.width(); ++col) {
      if (shot.pixel(col, y) != doubled.pixel(col, y)) {
        ++differing;
      }
    }
  }
  EXPECT_GT(differing, shot.width() * shot.height() / 20) << "no finer detail than the 1x picture doubled";
}

}  // namespace
