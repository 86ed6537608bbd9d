// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a private X server with files whose data stops coming (a FUSE file served
// by the test whose reads past a point never answer): opened from the command line or dropped,
// such a file is said to be lost within the bound, and closing the window ends the program at
// once, although whatever reads the file never comes back.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"
#include "tests/support/pattern_media.h"
#include "tests/support/skin_colours.h"
#include "tests/support/stalling_fuse.h"
#include "tests/support/xvfb_server.h"
#include "tests/window/x_session.h"

namespace {

constexpr QPoint kWindowPlace(442, 205);
constexpr QSize kWindowSize(443, 243);
constexpr QPoint kMetal(200, 90);
constexpr QPoint kCloseLabel(215, 18);  // "schließen"
constexpr int kStartTimeoutMs = 30000;
// From the click: the close animation (about 1.1 s), then the end of the process; well below
// the read bound, so an end that waited for the stalled read would not pass.
constexpr int kEndBoundMs = 5000;
static_assert(kEndBoundMs < MpvBackend::kReadBoundMs);
// From the start (or the drop) to the error box: the read bound, and the program's start-up
// (seconds on a busy machine); short of two read bounds, so a second wait would not pass.
constexpr int kSaidBoundMs = MpvBackend::kReadBoundMs + 6000;

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The visible top-level windows called "Quorvi" that are not the main window: the error box.
bool errorBoxShows(QuorviSession& session) {
  QString ids;
  if (!session.xdotool({"search", "--onlyvisible", "--name", "^Quorvi$"}, &ids)) {
    return false;
  }
  for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
    QString geometry;
    if (session.xdotool({"getwindowgeometry", id}, &geometry) &&
        !geometry.contains(QStringLiteral("%1x%2").arg(kWindowSize.width()).arg(kWindowSize.height()))) {
      return true;
    }
  }
  return false;
}

// Waits for the error box, answers it with Return, clicks "schließen" and measures the end.
void expectSaidAndClosable(QuorviSession& session, const QElapsedTimer& since) {
  QElapsedTimer wait;
  wait.start();
  while (!errorBoxShows(session) && wait.elapsed() < kSaidBoundMs) {
    QThread::msleep(100);
  }
  ASSERT_TRUE(errorBoxShows(session)) << "no error box came";
  std::cout << "the error box came " << since.elapsed() << " ms after the open\n";
  EXPECT_LT(since.elapsed(), kSaidBoundMs);
  ASSERT_TRUE(session.xdotool({"key", "Return"}));
  const QImage window = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); },
      [&](const QImage& w) { return isMetal(w.pixel(kMetal)) && !errorBoxShows(session); }, 100);
  ASSERT_TRUE(isMetal(window.pixel(kMetal))) << "the window is not usable after the box";
  ASSERT_TRUE(session.clickAt(kWindowPlace + kCloseLabel));
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(session.process.waitForFinished(kEndBoundMs + 2000));
  std::cout << "the program ended " << clock.elapsed() << " ms after the click\n";
  EXPECT_LT(clock.elapsed(), kEndBoundMs);
  EXPECT_EQ(session.process.exitStatus(), QProcess::NormalExit);
}

}  // namespace

TEST(StalledFileWindow, ClosingEndsTheProgramWhileTheEngineWaitsForTheFile) {
  QTemporaryDir dir;
  QFile source(writeToneSequenceWav(dir.path(), "source.wav", {{440, 20.0}}));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  StallingFuse share(QStringLiteral("stall.wav"), source.readAll(), 512 * 1024);
  if (!share.isMounted()) {
    GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
  }
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QuorviSession session(x, {share.filePath()});
  ASSERT_TRUE(session.process.waitForStarted());
  ASSERT_TRUE(session.screen.connected());

  const QImage window = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); },
      [&](const QImage& w) { return isMetal(w.pixel(kMetal)) && share.heldReads() > 0; }, 50);
  ASSERT_GT(share.heldReads(), 0) << "the file never stalled";
  ASSERT_TRUE(isMetal(window.pixel(kMetal))) << "the window never showed";

  ASSERT_TRUE(session.clickAt(kWindowPlace + kCloseLabel));
  QElapsedTimer clock;
  clock.start();
  const bool ended = session.process.waitForFinished(kEndBoundMs + 2000);
  const qint64 took = clock.elapsed();
  std::cout << "the program ended " << took << " ms after the click\n";
  EXPECT_TRUE(ended);
  EXPECT_LT(took, kEndBoundMs);
  EXPECT_EQ(session.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(session.process.exitCode(), 0);
}

// Each kind of file, on a share that stops answering at once or after its first 64 KiB, given on
// the command line: the program does not freeze at its start; the box says why, the window comes
// up, and "schließen" ends the program.
TEST(StalledFileWindow, AStalledFileOnTheCommandLineIsSaidAndTheProgramCloses) {
  QTemporaryDir dir;
  const QString wav = writeToneSequenceWav(dir.path(), "tone.wav", {{440, 10.0}});
  const QString m1v = writePatternMedia(dir.path(), "clip", patternMediaFor("m1v"), 5);
  ASSERT_FALSE(m1v.isEmpty());
  struct Row {
    const char* name;
    QString fileName;
    QByteArray content;
    qint64 answered;
  };
  const Row rows[] = {
      {"WAV after 64 KiB", "tone.wav", contentOf(wav), 64 * 1024},
      {"MIDI at once", "song.mid", heldNoteSong(60.0), 0},
      {"raw MPEG video after 64 KiB", "clip.m1v", contentOf(m1v), 64 * 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StallingFuse share(row.fileName, row.content, row.answered);
    if (!share.isMounted()) {
      GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
    }
    XvfbServer x;
    ASSERT_TRUE(x.running()) << "Xvfb did not start";
    QElapsedTimer since;
    since.start();
    QuorviSession session(x, {share.filePath()});
    ASSERT_TRUE(session.process.waitForStarted());
    ASSERT_TRUE(session.screen.connected());
    expectSaidAndClosable(session, since);
  }
}

// A stalled playlist dropped on the running window: the window stays, the box says why, and
// "schließen" ends the program.
TEST(StalledFileWindow, AStalledFileDroppedOnTheWindowIsSaidAndTheProgramCloses) {
  QTemporaryDir dir;
  const QByteArray playlist = "#EXTM3U\n" + QByteArray(100000, '#') + "\n";
  StallingFuse share(QStringLiteral("liste.m3u"), playlist, 0);
  if (!share.isMounted()) {
    GTEST_SKIP() << "no FUSE mount here (" << share.whyNot().toStdString() << ")";
  }
  XvfbServer x;
  ASSERT_TRUE(x.running()) << "Xvfb did not start";
  QuorviSession session(x, QStringList{});
  ASSERT_TRUE(session.process.waitForStarted());
  ASSERT_TRUE(session.screen.connected());
  const QImage up = pollScreen(
      kStartTimeoutMs, [&] { return session.screen.read(QRect(kWindowPlace, kWindowSize)); },
      [](const QImage& w) { return isMetal(w.pixel(kMetal)); });
  ASSERT_TRUE(isMetal(up.pixel(kMetal))) << "the window did not come up";

  QProcess source;
  QElapsedTimer since;
  since.start();
  ASSERT_TRUE(session.dropFromAnotherProgram(source, share.filePath(), kWindowPlace + kMetal));
  expectSaidAndClosable(session, since);
  source.kill();
  source.waitForFinished();
}
