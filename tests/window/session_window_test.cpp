// SPDX-License-Identifier: GPL-3.0-or-later
// The built program in a desktop session: one player for every start, and no bus daemon of its
// own where the session has none.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/media_files.h"
#include "tests/support/running_quorvi.h"
#include "tests/support/session_bus_daemon.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Polls `done` until it holds or `timeoutMs` passes; the event loop runs meanwhile, so the
// started programs' ends are noticed.
bool waitFor(int timeoutMs, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    if (done()) {
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(50);
  }
  return done();
}

// A property of the running player, read over the bus as a desktop's media control reads it.
QVariant playerProperty(QDBusConnection& bus, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      QStringLiteral("org.mpris.MediaPlayer2.quorvi"), QStringLiteral("/org/mpris/MediaPlayer2"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kPlayerInterface << name;
  const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

QString playingUrl(QDBusConnection& bus) {
  const QVariant metadata = playerProperty(bus, QStringLiteral("Metadata"));
  return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>())
      .value(QStringLiteral("xesam:url"))
      .toString();
}

// The visible windows titled "Quorvi" on the X server.
int quorviWindows(const XvfbServer& x) {
  QProcess search;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), x.display());
  search.setProcessEnvironment(env);
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--name"), QStringLiteral("^Quorvi$")});
  if (!search.waitForFinished(10000)) {
    return -1;
  }
  return static_cast<int>(
      QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

// The process that owns `name` on the bus, 0 when none does.
uint ownerOf(QDBusConnection& bus, const char* name) {
  const QDBusReply<uint> pid = bus.interface()->servicePid(QString::fromLatin1(name));
  return pid.isValid() ? pid.value() : 0;
}

}  // namespace

// A second start with a file hands it to the first and ends at once with success; the first
// plays the second file in its one window. A start without a file only asks for the window.
TEST(SessionWindow, ASecondStartHandsItsFileToTheFirst) {
  SessionBusDaemon bus;
  ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString first = writeToneWav(dir.path(), QStringLiteral("erstes.wav"), 30.0);
  const QString second = writeToneWav(dir.path(), QStringLiteral("zweites lied.wav"), 30.0);
  const QMap<QString, QString> session{{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address()}};
  QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
  ASSERT_TRUE(desktop.isConnected());

  RunningQuorvi player(quorviProgram(), x, {first}, nullptr, session);
  ASSERT_TRUE(player.process.waitForStarted()) << player.process.errorString().toStdString();
  ASSERT_TRUE(waitFor(30000, [&] {
    return playerProperty(desktop, QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
  })) << "the first start never played on the bus";
  EXPECT_EQ(playingUrl(desktop), QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded));
  EXPECT_EQ(quorviWindows(x), 1);

  // Started from another folder with a relative name, as a file manager or a shell does.
  QProcess later;
  QProcessEnvironment env = player.process.processEnvironment();
  later.setProcessEnvironment(env);
  later.setWorkingDirectory(dir.path());
  later.setProcessChannelMode(QProcess::ForwardedChannels);
  later.start(quorviProgram(), {QStringLiteral("zweites lied.wav")});
  ASSERT_TRUE(later.waitForFinished(30000)) << "the second start did not end";
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0);

  EXPECT_TRUE(waitFor(
      10000, [&] { return playingUrl(desktop) == QUrl::fromLocalFile(second).toString(QUrl::FullyEncoded); }))
      << "the first start does not play the second file: " << playingUrl(desktop).toStdString();
  EXPECT_EQ(playerProperty(desktop, QStringLiteral("PlaybackStatus")).toString(), QLatin1String("Playing"));
  EXPECT_EQ(quorviWindows(x), 1);
  EXPECT_EQ(player.process.state(), QProcess::Running);

  // Without a file: the window is asked for, nothing else changes.
  QProcess raise;
  raise.setProcessEnvironment(env);
  raise.setProcessChannelMode(QProcess::ForwardedChannels);
  raise.start(quorviProgram(), {});
  ASSERT_TRUE(raise.waitForFinished(30000));
  EXPECT_EQ(raise.exitCode(), 0);
  EXPECT_EQ(quorviWindows(x), 1);
  EXPECT_EQ(playingUrl(desktop), QUrl::fromLocalFile(second).toString(QUrl::FullyEncoded));
}

// Where the session has no bus, the program starts, plays and runs no dbus-launch (libdbus's
// autolaunch), which would leave a bus daemon of its own behind. The dbus-launch on the PATH
// records every start.
TEST(SessionWindow, WithoutASessionBusNoBusIsStarted) {
  if (QFile::exists(QStringLiteral("/usr/bin/dbus-launch"))) {
    GTEST_SKIP() << "libdbus would start /usr/bin/dbus-launch itself, past the recording one on the PATH";
  }
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString bin = dir.filePath(QStringLiteral("bin"));
  const QString runtime = dir.filePath(QStringLiteral("runtime"));
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(QDir().mkpath(runtime));
  const QString record = dir.filePath(QStringLiteral("dbus-launch.log"));
  QFile launcher(bin + QStringLiteral("/dbus-launch"));
  ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
  launcher.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit 1\n").arg(record).toUtf8());
  launcher.close();
  launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 30.0);

  const QMap<QString, QString> noBus{
      {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString()},
      {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
      {QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH")},
  };
  RunningQuorvi quorvi(quorviProgram(), x, {song}, nullptr, noBus);
  ASSERT_TRUE(quorvi.process.waitForStarted()) << quorvi.process.errorString().toStdString();
  // Up and playing after the splash: the lit Play indicator on screen; the tray icon, which
  // looks for a bus, is active by then.
  const QPoint indicator = QPoint(442, 205) + QPoint(10 + 12, 32 + 5);
  const QImage playing = waitForScreen(x, 30000, [&](const QImage& s) {
    const QRgb c = s.pixel(indicator);
    return qGreen(c) > 150 && qRed(c) < 150;
  });
  ASSERT_GT(qGreen(playing.pixel(indicator)), 150) << "the program never played";
  QThread::msleep(1000);
  EXPECT_EQ(quorvi.process.state(), QProcess::Running);
  QFile started(record);
  EXPECT_FALSE(started.exists()) << "dbus-launch was started: "
                                 << (started.open(QIODevice::ReadOnly) ? started.readAll().toStdString()
                                                                       : "");
}

// Two starts at the same moment: the bus gives the name to one of them, the other hands its
// file over and ends with success. The one that runs opened its own file first, so it ends up
// playing the file of the start that ended.
TEST(SessionWindow, TwoStartsAtOnceLeaveOnePlayer) {
  SessionBusDaemon bus;
  ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString songA = writeToneWav(dir.path(), QStringLiteral("a.wav"), 30.0);
  const QString songB = writeToneWav(dir.path(), QStringLiteral("b.wav"), 30.0);
  const QMap<QString, QString> session{{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address()}};
  QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
  ASSERT_TRUE(desktop.isConnected());

  RunningQuorvi a(quorviProgram(), x, {songA}, nullptr, session);
  RunningQuorvi b(quorviProgram(), x, {songB}, nullptr, session);
  ASSERT_TRUE(waitFor(30000, [&] {
    return a.process.state() == QProcess::NotRunning || b.process.state() == QProcess::NotRunning;
  })) << "neither start handed over";
  RunningQuorvi& ended = a.process.state() == QProcess::NotRunning ? a : b;
  RunningQuorvi& running = &ended == &a ? b : a;
  const QString handedOver = &ended == &a ? songA : songB;
  EXPECT_EQ(ended.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ended.process.exitCode(), 0);
  EXPECT_TRUE(waitFor(
      30000,
      [&] { return playingUrl(desktop) == QUrl::fromLocalFile(handedOver).toString(QUrl::FullyEncoded); }))
      << "the running start plays " << playingUrl(desktop).toStdString();
  EXPECT_EQ(running.process.state(), QProcess::Running);
  EXPECT_EQ(quorviWindows(x), 1);
}

// "schließen" clicked, and a start while the window disappears: the closing program gave up its
// names before its animation began, so that start becomes the one player (whether it asked the
// closing one first or not), and the start after it hands its file to it. One window plays the
// last file, and the one player owns both names.
TEST(SessionWindow, AStartDuringTheCloseAnimationBecomesTheOnePlayer) {
  SessionBusDaemon bus;
  ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString songs[] = {writeToneWav(dir.path(), QStringLiteral("song01.wav"), 30.0),
                           writeToneWav(dir.path(), QStringLiteral("song02.wav"), 30.0),
                           writeToneWav(dir.path(), QStringLiteral("song03.wav"), 30.0)};
  QProcessEnvironment onTheBus;
  onTheBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
  QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
  ASSERT_TRUE(desktop.isConnected());

  QuorviSession closing(x, {songs[0]}, onTheBus);
  ASSERT_TRUE(closing.process.waitForStarted()) << closing.process.errorString().toStdString();
  ASSERT_TRUE(waitFor(30000, [&] {
    return playerProperty(desktop, QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
  })) << "the first start never played on the bus";
  ASSERT_TRUE(waitFor(10000, [&] { return quorviWindows(x) == 1; }));

  constexpr QPoint kWindowPlace(442, 205);
  constexpr QPoint kCloseLabel(215, 18);  // "schließen"
  // The leftmost metal of the background: the animation takes the window away from the sides.
  const QImage row = closing.screen.read(QRect(kWindowPlace + QPoint(0, 90), QSize(60, 1)));
  ASSERT_FALSE(row.isNull());
  int metal = 0;
  while (metal < row.width() && !isMetal(row.pixel(metal, 0))) {
    ++metal;
  }
  ASSERT_LT(metal, row.width()) << "no metal at the window's left side";
  const QPoint leftEdge = kWindowPlace + QPoint(metal, 90);
  ASSERT_TRUE(closing.clickAt(kWindowPlace + kCloseLabel));
  // The animation has begun once the window's left edge is gone; it lasts more than a second.
  const QImage edge = pollScreen(
      10000, [&] { return closing.screen.read(QRect(leftEdge, QSize(1, 1))); },
      [](const QImage& pixel) { return !isMetal(pixel.pixel(0, 0)); }, 5);
  ASSERT_FALSE(isMetal(edge.pixel(0, 0))) << "the close animation never began";
  QuorviSession during(x, {songs[1]}, onTheBus);
  ASSERT_TRUE(during.process.waitForStarted());
  ASSERT_TRUE(closing.process.waitForFinished(10000)) << "the closed program did not end";
  // The start during the animation runs: its window comes up (or it ended, which is wrong).
  ASSERT_TRUE(
      waitFor(30000, [&] { return during.process.state() != QProcess::Running || quorviWindows(x) == 1; }));
  ASSERT_EQ(during.process.state(), QProcess::Running) << "the start during the animation ended";

  QProcess later;
  later.setProcessEnvironment(during.process.processEnvironment());
  later.setProcessChannelMode(QProcess::ForwardedChannels);
  later.start(quorviProgram(), {songs[2]});
  EXPECT_TRUE(later.waitForFinished(30000)) << "the later start did not hand its file over";
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(waitFor(
      10000,
      [&] { return playingUrl(desktop) == QUrl::fromLocalFile(songs[2]).toString(QUrl::FullyEncoded); }))
      << "the player plays " << playingUrl(desktop).toStdString();
  const uint player = static_cast<uint>(during.process.processId());
  EXPECT_EQ(ownerOf(desktop, "org.quorvi.quorvi"), player);
  EXPECT_EQ(ownerOf(desktop, "org.mpris.MediaPlayer2.quorvi"), player);
  EXPECT_EQ(quorviWindows(x), 1);
  later.kill();
  later.waitForFinished();
}
