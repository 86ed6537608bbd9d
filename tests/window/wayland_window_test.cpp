// SPDX-License-Identifier: GPL-3.0-or-later
// The built program natively on Wayland, under a private headless weston: the skin on screen
// with the desktop showing wherever the skin is red (the key as real transparency). And the
// platform the program takes by itself: X where an X server answers, Wayland where only a
// compositor does, one line and status 1 where neither does.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegion>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/skin_colours.h"
#include "tests/support/weston_server.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"
#include "ui/skin.h"

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kHintergrImgPlace(2, 0);
constexpr QPoint kPlayIndicator(22, 37);
// Window points where nothing but the background picture is drawn (below the buttons).
constexpr QPoint kMetalPoints[] = {{200, 90}, {20, 80}, {100, 80}, {250, 95}, {60, 98}, {150, 76}};

// The input region the program last gave its main window ("Quorvi"), read from the protocol
// trace that libwayland writes with WAYLAND_DEBUG: the rectangles added to the region that the
// window's surface took last.
std::optional<QRegion> lastInputRegionOfMainWindow(const QString& trace) {
  static const QRegularExpression getXdgSurface(
      QStringLiteral(R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\))"));
  static const QRegularExpression getToplevel(
      QStringLiteral(R"(-> xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@(\d+)\))"));
  static const QRegularExpression setTitle(QStringLiteral(R"(-> xdg_toplevel@(\d+)\.set_title\("Quorvi"\))"));
  static const QRegularExpression createRegion(QStringLiteral(R"(create_region\(new id wl_region@(\d+)\))"));
  static const QRegularExpression add(
      QStringLiteral(R"(-> wl_region@(\d+)\.add\((-?\d+), (-?\d+), (\d+), (\d+)\))"));
  static const QRegularExpression setInput(
      QStringLiteral(R"(-> wl_surface@(\d+)\.set_input_region\(wl_region@(\d+)\))"));
  std::map<QString, QString> surfaceOfXdg;
  std::map<QString, QString> surfaceOfToplevel;
  QString mainSurface;
  std::map<QString, QRegion> regions;
  std::map<QString, QRegion> inputOf;
  for (const QString& line : trace.split(QLatin1Char('\n'))) {
    QRegularExpressionMatch m;
    if ((m = getXdgSurface.match(line)).hasMatch()) {
      surfaceOfXdg[m.captured(1)] = m.captured(2);
    } else if ((m = getToplevel.match(line)).hasMatch()) {
      surfaceOfToplevel[m.captured(2)] = surfaceOfXdg[m.captured(1)];
    } else if ((m = setTitle.match(line)).hasMatch()) {
      mainSurface = surfaceOfToplevel[m.captured(1)];
    } else if ((m = createRegion.match(line)).hasMatch()) {
      regions[m.captured(1)] = QRegion();
    } else if ((m = add.match(line)).hasMatch()) {
      regions[m.captured(1)] +=
          QRect(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    } else if ((m = setInput.match(line)).hasMatch()) {
      inputOf[m.captured(1)] = regions[m.captured(2)];
    }
  }
  if (mainSurface.isEmpty() || !inputOf.contains(mainSurface)) {
    return std::nullopt;
  }
  return inputOf[mainSurface];
}

// The window's strip below the background (its red ground while no panel is shown) shows the
// desktop there pixel for pixel.
bool stripShowsDesktop(const QImage& shot, const QImage& desktop, QPoint place) {
  for (int y = place.y() + 144; y < place.y() + kWindowSize.height(); ++y) {
    for (int x = place.x(); x < place.x() + kWindowSize.width(); ++x) {
      if (shot.pixel(x, y) != desktop.pixel(x, y)) {
        return false;
      }
    }
  }
  return true;
}

// Where the compositor put the main window: the place at which the background picture's pixels
// show at every sample point; nothing when it is not on screen.
std::optional<QPoint> findWindow(const QImage& shot, const QImage& background) {
  const auto expected = [&](QPoint windowPoint) { return background.pixel(windowPoint - kHintergrImgPlace); };
  const QPoint first = kMetalPoints[0];
  const QRgb wanted = expected(first);
  for (int y = first.y(); y < shot.height(); ++y) {
    for (int x = first.x(); x < shot.width(); ++x) {
      if (shot.pixel(x, y) != wanted) {
        continue;
      }
      const QPoint place = QPoint(x, y) - first;
      bool all = true;
      for (const QPoint p : kMetalPoints) {
        const QPoint s = place + p;
        all = all && shot.rect().contains(s) && shot.pixel(s) == expected(p);
      }
      if (all) {
        return place;
      }
    }
  }
  return std::nullopt;
}

// Polls the compositor's screen until the main window shows there playing; its place if so.
std::optional<QPoint> waitForPlayingWindow(const WestonServer& weston, int timeoutMs) {
  const QImage background = Skin::load(1.0).background.convertToFormat(QImage::Format_RGB32);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    const QImage shot = weston.screenshot();
    const std::optional<QPoint> place = shot.isNull() ? std::nullopt : findWindow(shot, background);
    if (place && isLitGreen(shot.pixel(*place + kPlayIndicator))) {
      return place;
    }
    QThread::msleep(200);
  }
  return std::nullopt;
}

// The program's environment for the platform tests: the given displays only, the platform its
// own choice, silent audio, no session bus.
QProcessEnvironment displaysOnly(const QProcessEnvironment& base) {
  QProcessEnvironment env = base;
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  return env;
}

TEST(NativeWayland, TheSkinShowsWithTheDesktopWhereverItIsRed) {
  WestonServer weston;
  ASSERT_TRUE(weston.running()) << "weston did not start";
  const QImage desktop = weston.screenshot();
  ASSERT_FALSE(desktop.isNull());

  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QProcess program;
  QProcessEnvironment env = weston.clientEnvironment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
  // The protocol trace goes to standard error, read as it comes so the pipe never fills.
  env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  program.setReadChannel(QProcess::StandardError);
  QString trace;
  program.start(quorviProgram(), {song});
  ASSERT_TRUE(program.waitForStarted());

  const QImage background = Skin::load(1.0).background.convertToFormat(QImage::Format_RGB32);
  QImage shot;
  std::optional<QPoint> place;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartTimeoutMs) {
    program.waitForReadyRead(10);
    trace += QString::fromLocal8Bit(program.readAllStandardError());
    shot = weston.screenshot();
    place = shot.isNull() ? std::nullopt : findWindow(shot, background);
    // Up, playing, and the splash gone from the screen (the compositor may still show its last
    // frame for a moment after the main window came).
    if (place && isLitGreen(shot.pixel(*place + kPlayIndicator)) &&
        shot.rect().contains(QRect(*place, kWindowSize)) && stripShowsDesktop(shot, desktop, *place)) {
      break;
    }
    QThread::msleep(200);
  }
  ASSERT_TRUE(place.has_value()) << "the main window's background never showed";
  EXPECT_TRUE(isLitGreen(shot.pixel(*place + kPlayIndicator))) << "not playing";
  const QRect window(*place, kWindowSize);
  ASSERT_TRUE(shot.rect().contains(window));

  // No pure red on screen; where the window's ground and the picture are red, the desktop shows.
  int red = 0;
  int desktopBelow = 0;
  for (int y = window.top(); y <= window.bottom(); ++y) {
    for (int x = window.left(); x <= window.right(); ++x) {
      red += (shot.pixel(x, y) & RGB_MASK) == 0xff0000u ? 1 : 0;
      // The strip below the background is the window's red ground while no panel is shown.
      if (y - window.top() >= 144) {
        desktopBelow += shot.pixel(x, y) == desktop.pixel(x, y) ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(red, 0);
  EXPECT_EQ(desktopBelow, kWindowSize.width() * (kWindowSize.height() - 144));
  // The window's two left columns and the background's own red corner pixels.
  for (const QPoint p : {QPoint(0, 90), QPoint(1, 90), QPoint(1, 0), kHintergrImgPlace + QPoint(0, 0),
                         kHintergrImgPlace + QPoint(440, 0), kHintergrImgPlace + QPoint(440, 143)}) {
    EXPECT_EQ(shot.pixel(*place + p), desktop.pixel(*place + p)) << p.x() << "," << p.y();
  }
  // The background's other pixels show as drawn, including its dark edge beside the red.
  EXPECT_EQ(shot.pixel(*place + kHintergrImgPlace + QPoint(0, 90)), background.pixel(0, 90));
  EXPECT_EQ(shot.pixel(*place + kHintergrImgPlace + QPoint(440, 90)), background.pixel(440, 90));

  // Presses reach the window only where it shows: its input region is the same shape.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) {
    program.waitForReadyRead(100);
    trace += QString::fromLocal8Bit(program.readAllStandardError());
  }
  const std::optional<QRegion> input = lastInputRegionOfMainWindow(trace);
  ASSERT_TRUE(input.has_value()) << "the main window got no input region";
  for (const QPoint p : kMetalPoints) {
    EXPECT_TRUE(input->contains(p)) << p.x() << "," << p.y();
  }
  for (const QPoint p :
       {QPoint(0, 90), QPoint(1, 90), kHintergrImgPlace + QPoint(440, 0), QPoint(200, 200), QPoint(5, 150)}) {
    EXPECT_FALSE(input->contains(p)) << p.x() << "," << p.y();
  }
  EXPECT_EQ(input->boundingRect(), QRect(2, 0, 441, 144));

  program.kill();
  program.waitForFinished();
}

// The indexes of the trace lines that create and destroy the first toplevel whose title starts
// with `title` (Qt may add the application's name); -1 where there is none.
struct ToplevelLife {
  int created = -1;
  int destroyed = -1;
};
ToplevelLife toplevelLife(const QStringList& lines, const QString& title) {
  static const QRegularExpression getToplevel(
      QStringLiteral(R"(-> xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@(\d+)\))"));
  static const QRegularExpression setTitle(
      QStringLiteral(R"re(-> xdg_toplevel@(\d+)\.set_title\("([^"]*)"\))re"));
  static const QRegularExpression destroy(QStringLiteral(R"(-> xdg_toplevel@(\d+)\.destroy\(\))"));
  std::map<QString, int> createdAt;
  QString id;
  ToplevelLife life;
  for (int i = 0; i < lines.size(); ++i) {
    QRegularExpressionMatch m;
    if ((m = getToplevel.match(lines[i])).hasMatch()) {
      createdAt[m.captured(1)] = i;
    } else if ((m = setTitle.match(lines[i])).hasMatch() && m.captured(2).startsWith(title) &&
               life.created < 0) {
      id = m.captured(1);
      life.created = createdAt[id];
    } else if ((m = destroy.match(lines[i])).hasMatch() && m.captured(1) == id && life.destroyed < 0) {
      life.destroyed = i;
    }
  }
  return life;
}

int limePixels(const QImage& shot) {
  int lime = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      lime += isLime(shot.pixel(x, y)) ? 1 : 0;
    }
  }
  return lime;
}

// Natively on Wayland nothing of the main window is seen before or during the splash: a client
// cannot keep a window of its own minimized there, so the main window gets its surface's role
// (its toplevel) only once the splash's is gone, and no screenshot that shows the splash shows
// the main window.
TEST(NativeWayland, TheMainWindowComesOnlyAfterTheSplash) {
  WestonServer weston;
  ASSERT_TRUE(weston.running()) << "weston did not start";
  QProcess program;
  QProcessEnvironment env = weston.clientEnvironment(QProcessEnvironment::systemEnvironment());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  program.setReadChannel(QProcess::StandardError);
  program.start(quorviProgram(), {});
  ASSERT_TRUE(program.waitForStarted());

  const QImage background = Skin::load(1.0).background.convertToFormat(QImage::Format_RGB32);
  QString trace;
  int splashShots = 0;
  bool mainUp = false;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartTimeoutMs && !mainUp) {
    program.waitForReadyRead(10);
    trace += QString::fromLocal8Bit(program.readAllStandardError());
    const QImage shot = weston.screenshot();
    if (shot.isNull()) {
      continue;
    }
    const bool splash = limePixels(shot) > 200;  // the splash's "Quorvi " in lime
    const bool main = findWindow(shot, background).has_value();
    splashShots += splash ? 1 : 0;
    EXPECT_FALSE(splash && main) << "a screenshot shows the main window beside the splash";
    mainUp = main && !splash;
  }
  ASSERT_TRUE(mainUp) << "the main window never came";
  EXPECT_GE(splashShots, 1) << "no screenshot caught the splash";
  // The trace up to the main window's appearance may still be on its way.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) {
    program.waitForReadyRead(100);
    trace += QString::fromLocal8Bit(program.readAllStandardError());
  }
  const QStringList lines = trace.split(QLatin1Char('\n'));
  const ToplevelLife splash = toplevelLife(lines, QStringLiteral("Invent"));
  const ToplevelLife main = toplevelLife(lines, QStringLiteral("Quorvi"));
  ASSERT_GE(splash.created, 0) << "no toplevel for the splash";
  ASSERT_GE(splash.destroyed, 0) << "the splash's toplevel was never destroyed";
  ASSERT_GE(main.created, 0) << "no toplevel for the main window";
  EXPECT_GT(main.created, splash.destroyed) << "the main window had its toplevel before the splash had gone";
  program.kill();
  program.waitForFinished();
}

// A Wayland session without X (no XWayland, no DISPLAY): the program, given no platform, runs
// natively on the compositor and plays.
TEST(PlatformChoice, WithoutXTheProgramRunsNativelyOnWayland) {
  WestonServer weston;
  ASSERT_TRUE(weston.running()) << "weston did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QProcess program;
  QProcessEnvironment env = displaysOnly(weston.clientEnvironment(QProcessEnvironment::systemEnvironment()));
  ASSERT_FALSE(env.contains(QStringLiteral("DISPLAY")));
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(quorviProgram(), {song});
  ASSERT_TRUE(program.waitForStarted());
  EXPECT_TRUE(waitForPlayingWindow(weston, kStartTimeoutMs).has_value()) << "never showed on the compositor";
  EXPECT_EQ(program.state(), QProcess::Running);
  program.kill();
  program.waitForFinished();
}

// An X server and a compositor both answer (a Wayland session with XWayland): the program takes
// X, where its shape and place work; nothing of it shows on the compositor.
TEST(PlatformChoice, WhereXAnswersTheProgramTakesX) {
  WestonServer weston;
  ASSERT_TRUE(weston.running()) << "weston did not start";
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  QProcessEnvironment env = displaysOnly(weston.clientEnvironment(QProcessEnvironment()));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());  // set, but empty: the program's choice
  QuorviSession session(x, {song}, env);
  ASSERT_TRUE(session.process.waitForStarted());
  const QPoint windowPlace(442, 205);
  const QImage window = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(windowPlace, kWindowSize)); },
      [&](const QImage& w) { return isLitGreen(w.pixel(kPlayIndicator)); }, 100);
  EXPECT_TRUE(isLitGreen(window.pixel(kPlayIndicator))) << "never played on the X server";
  const QImage background = Skin::load(1.0).background.convertToFormat(QImage::Format_RGB32);
  const QImage compositor = weston.screenshot();
  ASSERT_FALSE(compositor.isNull());
  EXPECT_FALSE(findWindow(compositor, background).has_value());
}

// No display at all (no X server answers where DISPLAY points, no compositor): one line on
// standard error that says so, nothing on standard output, status 1, at once.
TEST(PlatformChoice, WithoutAnyDisplayOneLineAndStatusOne) {
  QTemporaryDir runtime;
  struct Row {
    const char* what;
    QString display;  // empty: unset
  };
  const Row rows[] = {{"nothing set", QString()}, {"DISPLAY names no server", QStringLiteral(":987")}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QProcessEnvironment env = displaysOnly(QProcessEnvironment::systemEnvironment());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_SOCKET"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!row.display.isEmpty()) {
      env.insert(QStringLiteral("DISPLAY"), row.display);
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(quorviProgram(), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
              QString::fromUtf8("quorvi: Keine Anzeige erreichbar: weder ein X-Server (DISPLAY) noch ein "
                                "Wayland-Compositor (WAYLAND_DISPLAY).\n"));
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
  }
}

}  // namespace
