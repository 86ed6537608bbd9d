// SPDX-License-Identifier: GPL-3.0-or-later
// What the built program says on the terminal: the usage and the version it prints and ends on,
// the one line each error box adds on standard error, and nothing else there (no noise of the
// audio libraries while they look for a sound card). Also the desktop's open through MPRIS
// while nothing is open, and an open of a missing file, as seen from outside.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <functional>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"
#include "tests/support/session_bus_daemon.h"
#include "tests/support/skin_colours.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr QPoint kWindowPlace(442, 205);
constexpr QPoint kPlayIndicator(22, 37);

// Polls `done` while the event loop runs, until it holds or `timeoutMs` passes.
bool waitFor(int timeoutMs, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    if (done()) {
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
  }
  return done();
}

// The built program with its output read by the test: on the X server `x` if given (with no
// display at all otherwise), silent audio unless `environment` says otherwise, no session bus
// unless `environment` names one. An empty value in `environment` removes the variable.
class TerminalQuorvi {
 public:
  TerminalQuorvi(const XvfbServer* x, const QStringList& arguments,
                 const QMap<QString, QString>& environment = {}, const QString& workingDirectory = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (x != nullptr) {
      env.insert(QStringLiteral("DISPLAY"), x->display());
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
      if (it.value().isEmpty()) {
        env.remove(it.key());
      } else {
        env.insert(it.key(), it.value());
      }
    }
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty()) {
      process.setWorkingDirectory(workingDirectory);
    }
    process.start(quorviProgram(), arguments);
  }
  ~TerminalQuorvi() {
    process.kill();
    process.waitForFinished();
  }

  // Everything written to standard error so far.
  QString errors() {
    errors_ += QString::fromUtf8(process.readAllStandardError());
    return errors_;
  }
  QStringList errorLines() { return errors().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

  QProcess process;

 private:
  QTemporaryDir runtime_;
  QString errors_;
};

bool playsOnScreen(XScreenReader& screen) {
  const QImage window = pollScreen(
      kStartTimeoutMs, [&] { return screen.read(QRect(kWindowPlace, QSize(443, 243))); },
      [](const QImage& w) { return isLitGreen(w.pixel(kPlayIndicator)); }, 100);
  return !window.isNull() && isLitGreen(window.pixel(kPlayIndicator));
}

// --help, -h and --version print their text on standard output and end with success at once,
// needing no display; standard error stays empty.
TEST(TerminalOutput, HelpAndVersionPrintAndEndWithoutADisplay) {
  struct Row {
    const char* argument;
    QString expected;
  };
  const Row rows[] = {{"--help", usageText()}, {"-h", usageText()}, {"--version", versionText()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    TerminalQuorvi quorvi(nullptr, {QString::fromLatin1(row.argument), QStringLiteral("lied.mp3")});
    ASSERT_TRUE(quorvi.process.waitForFinished(30000));
    EXPECT_EQ(quorvi.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quorvi.process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(quorvi.process.readAllStandardOutput()), row.expected);
    EXPECT_EQ(quorvi.errors(), QString());
  }
  EXPECT_TRUE(usageText().startsWith(QLatin1String("Aufruf: quorvi")));
  EXPECT_EQ(versionText(), QStringLiteral("quorvi " QUORVI_VERSION "\n"));
}

// A file that is called --help is that file: it opens and plays, and nothing is printed.
TEST(TerminalOutput, AFileNamedHelpIsOpened) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  writeToneWav(dir.path(), QStringLiteral("--help"), 20.0);
  TerminalQuorvi quorvi(&x, {QStringLiteral("--help")}, {}, dir.path());
  ASSERT_TRUE(quorvi.process.waitForStarted());
  XScreenReader screen(x.display());
  ASSERT_TRUE(screen.connected());
  EXPECT_TRUE(playsOnScreen(screen)) << "the file --help did not play";
  EXPECT_EQ(quorvi.process.state(), QProcess::Running);
  EXPECT_TRUE(quorvi.process.readAllStandardOutput().isEmpty());
  EXPECT_EQ(quorvi.errors(), QString());
}

// A file that cannot be opened: its error box, and one line on standard error that names the
// file and says what the box says; nothing else there, the window up all the same.
TEST(TerminalOutput, OneLinePerErrorBoxNamingTheFile) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("gibt es nicht.mp3"));
  TerminalQuorvi quorvi(&x, {missing});
  ASSERT_TRUE(quorvi.process.waitForStarted());
  ASSERT_TRUE(waitFor(kStartTimeoutMs, [&] { return !quorvi.errorLines().isEmpty(); }))
      << "nothing on standard error";
  waitFor(1500, [] { return false; });
  const QStringList lines = quorvi.errorLines();
  ASSERT_EQ(lines.size(), 1) << quorvi.errors().toStdString();
  const QString prefix = QStringLiteral("quorvi: ") + missing + QStringLiteral(": ");
  EXPECT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
  EXPECT_GT(lines[0].size(), prefix.size() + 2);
  EXPECT_TRUE(lines[0].endsWith(QLatin1Char('.'))) << "the box's text, with its period";
  EXPECT_EQ(quorvi.process.state(), QProcess::Running);
}

// Where there is no sound card and no sound server, the engine's outputs are tried one by one
// (PipeWire, PulseAudio, ALSA …); the libraries' complaints stay off the terminal. A file with
// sound is then refused with its box, and the terminal holds that one line and nothing else.
TEST(TerminalOutput, NoNoiseOfTheAudioLibrariesWithoutASoundCard) {
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
  // The engine's own choice of output, no sound server to be found anywhere.
  TerminalQuorvi quorvi(
      &x, {song},
      {{QStringLiteral("QUORVI_AUDIO_OUTPUT"), QString()},
       {QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("none"))}});
  ASSERT_TRUE(quorvi.process.waitForStarted());
  XScreenReader screen(x.display());
  // Up: the window's metal shows, or its one error line came; then a moment for more lines.
  waitFor(kStartTimeoutMs, [&] {
    const QImage window = screen.read(QRect(kWindowPlace, QSize(443, 243)));
    return (!window.isNull() && isMetal(window.pixel(200, 90))) || !quorvi.errorLines().isEmpty();
  });
  waitFor(2000, [] { return false; });
  const QStringList lines = quorvi.errorLines();
  for (const QString& line : lines) {
    EXPECT_TRUE(line.startsWith(QStringLiteral("quorvi: ") + song + QStringLiteral(": ")))
        << line.toStdString();
  }
  EXPECT_LE(lines.size(), 1) << quorvi.errors().toStdString();
}

// A playback library that is there but not what the program needs (another library under its
// name, found first through LD_LIBRARY_PATH): the window comes up all the same, as a window
// with no file needs none of them. A file's open then says that the playback library could not
// be started, in its box and its one line, after a line that says which library and why; the
// program runs on. (libmpv needs libavformat: a wrong one keeps libmpv from loading.)
TEST(TerminalOutput, AWrongPlaybackLibraryIsReportedWhenAFileOpens) {
  struct Row {
    const char* replaced;
    const char* named;  // the library the program reports
    bool midi;
  };
  const Row rows[] = {{"libmpv.so.2", "libmpv.so.2", false},
                      {"libavformat.so.59", "libmpv.so.2", false},
                      {"libfluidsynth.so.3", "libfluidsynth.so.3", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.replaced);
    XvfbServer x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QTemporaryDir dir;
    const QString libraries = dir.filePath(QStringLiteral("lib"));
    ASSERT_TRUE(QDir().mkpath(libraries));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"),
                            libraries + QLatin1Char('/') + QLatin1String(row.replaced)));
    const QMap<QString, QString> wrongLibrary{{QStringLiteral("LD_LIBRARY_PATH"), libraries}};
    {
      TerminalQuorvi quorvi(&x, {}, wrongLibrary);
      ASSERT_TRUE(quorvi.process.waitForStarted());
      XScreenReader screen(x.display());
      const QImage window = pollScreen(
          kStartTimeoutMs, [&] { return screen.read(QRect(kWindowPlace, QSize(443, 243))); },
          [](const QImage& w) { return isMetal(w.pixel(200, 90)); }, 100);
      EXPECT_TRUE(!window.isNull() && isMetal(window.pixel(200, 90))) << "the window did not come up";
      EXPECT_EQ(quorvi.process.state(), QProcess::Running);
      EXPECT_EQ(quorvi.errors(), QString());
    }
    const QString song = row.midi ? writeTextFile(dir.path(), QStringLiteral("lied.mid"), heldNoteSong(20.0))
                                  : writeToneWav(dir.path(), QStringLiteral("ton.wav"), 20.0);
    TerminalQuorvi quorvi(&x, {song}, wrongLibrary);
    ASSERT_TRUE(quorvi.process.waitForStarted());
    ASSERT_TRUE(waitFor(kStartTimeoutMs, [&] { return quorvi.errorLines().size() >= 2; }))
        << quorvi.errors().toStdString();
    waitFor(1500, [] { return false; });
    const QStringList lines = quorvi.errorLines();
    ASSERT_EQ(lines.size(), 2) << quorvi.errors().toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("quorvi: %1 cannot be used: ").arg(QLatin1String(row.named))))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("quorvi: ") + song +
                            QStringLiteral(": Die Wiedergabe-Bibliothek konnte nicht gestartet werden."));
    EXPECT_EQ(quorvi.process.state(), QProcess::Running);
  }
}

// The desktop opens a file in a player that has nothing open (playerctl open file://…): the
// player takes commands from the start, plays the file, and an open of a missing file then
// shows its error once (one box, one line), however long the window runs on.
TEST(TerminalOutput, MprisOpensWhileIdleAndAMissingFileIsReportedOnce) {
  SessionBusDaemon bus;
  ASSERT_TRUE(bus.running()) << bus.startError().toStdString();
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QTemporaryDir dir;
  const QString song = writeToneWav(dir.path(), QStringLiteral("lied eins.wav"), 30.0);
  TerminalQuorvi quorvi(&x, {}, {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address()}});
  ASSERT_TRUE(quorvi.process.waitForStarted());
  QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
  ASSERT_TRUE(desktop.isConnected());
  const auto property = [&](const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.quorvi"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name);
    const QDBusMessage reply = desktop.call(get, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().value<QDBusVariant>().variant()
               : QVariant();
  };
  const auto openUri = [&](const QString& file) {
    QDBusMessage open = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.quorvi"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"));
    open << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    return desktop.call(open, QDBus::Block, 5000);
  };
  ASSERT_TRUE(waitFor(kStartTimeoutMs, [&] { return property("PlaybackStatus").isValid(); }))
      << "the player never came onto the bus";
  EXPECT_TRUE(property("CanControl").toBool());
  EXPECT_FALSE(property("CanPlay").toBool());
  EXPECT_EQ(property("PlaybackStatus").toString(), QLatin1String("Stopped"));

  // The open while idle: through playerctl where it is installed (it refuses a player that
  // does not take commands), else as a desktop's media control sends it.
  if (QFile::exists(QStringLiteral("/usr/bin/playerctl"))) {
    QProcess playerctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    playerctl.setProcessEnvironment(env);
    playerctl.setProcessChannelMode(QProcess::MergedChannels);
    playerctl.start(QStringLiteral("playerctl"), {QStringLiteral("--player=quorvi"), QStringLiteral("open"),
                                                  QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded)});
    ASSERT_TRUE(playerctl.waitForFinished(10000));
    EXPECT_EQ(playerctl.exitCode(), 0) << playerctl.readAll().toStdString();
  } else {
    const QDBusMessage opened = openUri(song);
    EXPECT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
  }
  EXPECT_TRUE(waitFor(10000, [&] {
    return property("PlaybackStatus").toString() == QLatin1String("Playing");
  })) << "the opened file does not play";
  EXPECT_TRUE(property("CanPlay").toBool());
  ASSERT_TRUE(quorvi.errorLines().isEmpty()) << quorvi.errors().toStdString();

  const QString missing = dir.filePath(QStringLiteral("fehlt.wav"));
  const QDBusMessage failed = openUri(missing);
  EXPECT_EQ(failed.type(), QDBusMessage::ReplyMessage) << failed.errorMessage().toStdString();
  ASSERT_TRUE(waitFor(10000, [&] { return !quorvi.errorLines().isEmpty(); }))
      << "no error for the missing file";
  // The position timer was running: its ticks meet no device while the box is open.
  waitFor(2000, [] { return false; });
  const QStringList lines = quorvi.errorLines();
  ASSERT_EQ(lines.size(), 1) << quorvi.errors().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("quorvi: ") + missing + QStringLiteral(": ")))
      << lines[0].toStdString();
  EXPECT_EQ(quorvi.process.state(), QProcess::Running);
}

}  // namespace
