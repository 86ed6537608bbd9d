// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up of the built program on a private X server, as the server sees it: the order in
// which the splash and the main window come on screen under the desktops a user may have, and
// the splash's first frames; and what the start-up loads.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"
#include "ui/invent.h"
#include "ui/skin.h"
#include "ui/splash_placement.h"
#include "widgets/brightness_core.h"

namespace {

constexpr int kStartUpMs = 30000;
constexpr QSize kScreen(1280, 1024);
constexpr QPoint kTamblo(24, 24);  // the emblem in the splash

enum class Desktop { NoWindowManager, Openbox, MapsEverythingAsAsked };

struct DesktopCase {
  const char* name;
  Desktop desktop;
};

std::string mapOrder(const std::vector<MapLog::Change>& changes) {
  std::string order;
  for (const MapLog::Change& c : changes) {
    order +=
        std::to_string(c.ms) + " ms " + (c.viewable ? "viewable " : "hidden ") + c.name.toStdString() + "\n";
  }
  return order;
}

class StartUpOrder : public testing::TestWithParam<DesktopCase> {};

}  // namespace

// Nothing of the main window is seen before or during the splash, whatever the desktop does
// with a window mapped minimized: without a window manager and under one that maps every window
// as asked it is first mapped after the splash has gone; under openbox, which keeps a minimized
// window off the screen, it is mapped minimized for its task bar entry and comes on screen after
// the splash too.
TEST_P(StartUpOrder, TheMainWindowIsViewableOnlyAfterTheSplashHasGone) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  std::unique_ptr<Openbox> openbox;
  if (GetParam().desktop == Desktop::Openbox) {
    openbox = std::make_unique<Openbox>(x.display());
    ASSERT_TRUE(openbox->waitUntilManaging()) << "openbox did not start";
  }
  MapLog log(x.display(), GetParam().desktop == Desktop::MapsEverythingAsAsked);
  ASSERT_TRUE(log.waitUntilReady()) << "map_log did not start";
  QuorviSession session(x, {});
  ASSERT_TRUE(session.process.waitForStarted());

  const auto firstIndex = [](const std::vector<MapLog::Change>& changes, const char* name, bool viewable) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].name == QLatin1String(name) && changes[i].viewable == viewable) {
        return std::optional<std::size_t>(i);
      }
    }
    return std::optional<std::size_t>();
  };
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartUpMs && !firstIndex(log.changes(100), "Quorvi", true)) {
  }
  // A moment more, for anything that would follow the main window's appearance.
  log.changes(300);
  const std::vector<MapLog::Change>& changes = log.changes();
  std::cout << GetParam().name << ", the order of the X server:\n" << mapOrder(changes);

  const auto splashUp = firstIndex(changes, "Invent", true);
  const auto splashGone = firstIndex(changes, "Invent", false);
  const auto mainUp = firstIndex(changes, "Quorvi", true);
  ASSERT_TRUE(splashUp.has_value()) << "the splash never came on screen";
  ASSERT_TRUE(splashGone.has_value()) << "the splash never went";
  ASSERT_TRUE(mainUp.has_value()) << "the main window never came on screen";
  EXPECT_LT(*splashUp, *splashGone);
  EXPECT_GT(*mainUp, *splashGone) << "the main window was on screen before the splash had gone";
  // Once up, it stays up.
  for (std::size_t i = *mainUp; i < changes.size(); ++i) {
    EXPECT_FALSE(changes[i].name == QLatin1String("Quorvi") && !changes[i].viewable) << "change " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, StartUpOrder,
                         testing::Values(DesktopCase{"no window manager", Desktop::NoWindowManager},
                                         DesktopCase{"openbox", Desktop::Openbox},
                                         DesktopCase{"a window manager that maps minimized windows",
                                                     Desktop::MapsEverythingAsAsked}),
                         [](const testing::TestParamInfo<DesktopCase>& row) {
                           switch (row.param.desktop) {
                             case Desktop::NoWindowManager:
                               return std::string("NoWindowManager");
                             case Desktop::Openbox:
                               return std::string("Openbox");
                             case Desktop::MapsEverythingAsAsked:
                               return std::string("MapsEverythingAsAsked");
                           }
                           return std::string();
                         });

namespace {

// The brightness whose rendering of `emblem`'s row `row` is `shown`; nothing when none is.
std::optional<int> brightnessShown(const QImage& shown, const QImage& emblem, int row) {
  for (int b = kNeutralBrightness; b >= 0; --b) {
    const QImage rendered =
        renderBrightness(emblem, b, false, false, false).convertToFormat(QImage::Format_RGB32);
    if (rendered.copy(0, row, rendered.width(), 1) == shown) {
      return b;
    }
  }
  return std::nullopt;
}

}  // namespace

// The splash's first frame on screen shows the emblem as stored (brightness 100, every channel as
// in the picture), and the fade goes on from there a step at a time. One row across the emblem
// is read as fast as the X server answers; a frame stays on screen for at least 10 ms, so when
// less than that passed from sending the read before the first frame to the answer that showed
// it, no frame before it can have been missed. A start where more passed (a busy machine) proves
// nothing and is done again.
TEST(SplashFirstFrame, ShowsTheEmblemAsStoredThenFadesStepByStep) {
  const QImage emblem = Skin::load(1.0).emblem.convertToFormat(QImage::Format_RGB32);
  const QPoint splash = desktopCenterPlacement(TInvent::kClientSize, QRect(QPoint(0, 0), kScreen));
  const int row = emblem.height() / 2;
  const QRect area(splash + kTamblo + QPoint(0, row), QSize(emblem.width(), 1));
  constexpr int kConclusiveRuns = 3;
  constexpr int kMaxRuns = 12;
  constexpr qint64 kMaxSpanNs = 8'000'000;
  int conclusive = 0;
  std::vector<int> firstBrightness;
  for (int run = 0; run < kMaxRuns && conclusive < kConclusiveRuns; ++run) {
    XvfbServer x(kScreen.width(), kScreen.height());
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QuorviSession session(x, {});
    ASSERT_TRUE(session.process.waitForStarted());
    ASSERT_TRUE(session.screen.connected());
    QImage black(area.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    // Reads until the first frame that is not the black screen, and a few after it.
    std::vector<QImage> frames;
    QElapsedTimer clock;
    clock.start();
    qint64 spanOfFirst = 0;
    qint64 previousSent = 0;
    while (clock.elapsed() < kStartUpMs && frames.size() < 4) {
      const qint64 sent = clock.nsecsElapsed();
      const QImage shot = session.screen.read(area);
      if (!shot.isNull() && shot != black && (frames.empty() || shot != frames.back())) {
        if (frames.empty()) {
          spanOfFirst = clock.nsecsElapsed() - previousSent;
        }
        frames.push_back(shot);
      }
      previousSent = sent;
    }
    ASSERT_FALSE(frames.empty()) << "the splash never showed";
    const std::optional<int> first = brightnessShown(frames.front(), emblem, row);
    ASSERT_TRUE(first.has_value()) << "the first frame is no brightness of the emblem";
    if (spanOfFirst > kMaxSpanNs) {
      std::cout << "run " << run << ": " << spanOfFirst / 1000
                << " us around the first frame seen (brightness " << *first << "), not counted\n";
      continue;
    }
    ++conclusive;
    firstBrightness.push_back(*first);
    EXPECT_EQ(*first, kNeutralBrightness) << "run " << run;
    // The frames after it are the next steps of the fade, each darker than the one before.
    std::optional<int> before = first;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      const std::optional<int> b = brightnessShown(frames[i], emblem, row);
      ASSERT_TRUE(b.has_value()) << "frame " << i << " is no brightness of the emblem";
      EXPECT_LT(*b, *before) << "frame " << i;
      before = b;
    }
  }
  std::cout << "the first frame's brightness:";
  for (const int b : firstBrightness) {
    std::cout << ' ' << b;
  }
  std::cout << '\n';
  EXPECT_GE(conclusive, 1) << "the machine was too busy to see any first frame for sure";
}

namespace {

// The libraries that play media which are mapped into the process `pid`, by file name.
std::set<std::string> playbackLibrariesIn(qint64 pid) {
  std::set<std::string> found;
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) {
    return found;
  }
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const QString file = QString::fromLocal8Bit(line.mid(line.lastIndexOf('/') + 1));
    for (const char* library : {"libmpv.so", "libavformat.so", "libavcodec.so", "libfluidsynth.so"}) {
      if (line.contains('/') && file.startsWith(QLatin1String(library))) {
        found.insert(library);
      }
    }
  }
  return found;
}

}  // namespace

// The splash and the window need nothing of the libraries that play media: once the window of a
// start without a file is up, none of them is loaded; a file on the command line loads libmpv
// and FFmpeg, and plays.
TEST(StartUpLoads, ThePlaybackLibrariesOnlyForAFile) {
  constexpr QPoint kWindowPlace(442, 205);
  constexpr QPoint kPlayIndicator(22, 37);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  struct Row {
    const char* what;
    QStringList arguments;
    std::set<std::string> loaded;
  };
  const Row rows[] = {
      {"no file", {}, {}},
      {"a file", {song}, {"libmpv.so", "libavformat.so", "libavcodec.so"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    XvfbServer x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QuorviSession session(x, row.arguments);
    ASSERT_TRUE(session.process.waitForStarted());
    ASSERT_TRUE(session.screen.connected());
    const bool playing = !row.arguments.isEmpty();
    const QImage window = pollScreen(
        kStartUpMs, [&] { return session.screen.read(QRect(kWindowPlace, QSize(443, 243))); },
        [&](const QImage& w) {
          return isMetal(w.pixel(200, 90)) && (!playing || isLitGreen(w.pixel(kPlayIndicator)));
        },
        100);
    ASSERT_TRUE(!window.isNull() && isMetal(window.pixel(200, 90))) << "the window did not come up";
    EXPECT_EQ(isLitGreen(window.pixel(kPlayIndicator)), playing);
    EXPECT_EQ(playbackLibrariesIn(session.process.processId()), row.loaded);
  }
}
