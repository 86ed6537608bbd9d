// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/video_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <clocale>
#include <cstdio>
#include <memory>

#include "app/application.h"
#include "bench/support/quorvi_runs.h"
#include "playback/mpv_backend.h"
#include "playback/wave_out.h"
#include "tests/support/window_fixture.h"
#include "tests/support/xvfb_server.h"
#include "ui/skin.h"

namespace {
// Plays a video in two players and measures them. runVideoWindow() is the child side: it builds
// the window, opens the file and prints a line. measureVideoWindow() starts this executable in
// that mode, waits for the output, checks that the picture changes and measures. measureMpvX11()
// does the same for mpv without the picture check. Both return an empty result, its cost not ok,
// when the server or the child does not come up.
constexpr int kVideoFilter = 2;  // the dialog's filter for video files
}  // namespace

int runVideoWindow(int argc, char** argv, const QString& file) {
  Application app(argc, argv);
  // Qt's application object takes on the environment's locale on Unix, while libmpv needs
  // LC_NUMERIC to be C, so this stands after the one and before the backend.
  std::setlocale(LC_NUMERIC, "C");
  auto backend = std::make_unique<MpvBackend>();
  auto dialog = std::make_unique<ScriptedFileDialog>();
  dialog->answers.push_back(OpenDialogChoice{file, kVideoFilter});
  MainFensterServices services;
  // Built from the backend object itself, so it has to come before the pointer is moved from; the
  // move leaves the object where it is.
  services.waveOut = std::make_unique<EngineWaveOut>(*backend);
  services.mediaBackend = std::move(backend);
  services.fileDialog = std::move(dialog);
  services.urlOpener = std::make_unique<RecordingUrlOpener>();
  TMainFenster window(Skin::load(), std::move(services));
  window.FormCreate();
  window.move(kWindowLeft, kWindowTop);
  window.show();
  window.OpenClick();
  std::printf("playing\n");
  // Stdout is a pipe to the parent and so is buffered: unflushed, the line would not end the
  // parent's wait.
  std::fflush(stdout);
  return QApplication::exec();
}

VideoCost measureVideoWindow(const QString& childMode, const QString& file, int seconds) {
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  ChildProcess child;
  child.setProcessEnvironment(environmentFor(&server));
  child.start(QCoreApplication::applicationFilePath(), {childMode, file});
  if (!child.waitForStarted(kWaitBoundMs) || !child.waitForReadyRead(kWaitBoundMs)) {
    endProcess(child);
    return {};
  }
  VideoCost result;
  // Inside the settling time: the panel shows the video's frames, which change.
  QThread::msleep(kSettleMs / 2);
  const QImage first = server.screenshot().copy(kDisplayArea);
  // At 25 frames a second this lets five frames pass.
  QThread::msleep(200);
  const QImage second = server.screenshot().copy(kDisplayArea);
  // A failed first picture would differ from a good second one, hence the null check.
  result.pictureMoving = !first.isNull() && first != second;
  QThread::msleep(kSettleMs / 2);
  result.cost = measureFor(child, &server, seconds);
  return result;
}

Cost measureMpvX11(const QString& file, QSize size, int seconds, MpvPicture picture) {
  const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  if (mpv.isEmpty()) {
    return {};
  }
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  const QString geometry = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
  ChildProcess player;
  player.setProcessEnvironment(environmentFor(&server));
  player.setStandardErrorFile(QProcess::nullDevice());
  // The window keeps the panel's size whatever the picture's shape.
  QStringList arguments = {QStringLiteral("--no-config"),
                           QStringLiteral("--vo=x11"),
                           QStringLiteral("--ao=null"),
                           QStringLiteral("--geometry=") + geometry,
                           QStringLiteral("--no-keepaspect-window"),
                           QStringLiteral("--term-status-msg="),
                           QStringLiteral("--term-playing-msg=playing")};
  if (picture == MpvPicture::kStretched) {
    arguments << QStringLiteral("--no-keepaspect");
  } else {
    // An alignment of -1 puts the picture at the left and the top edge.
    arguments << QStringLiteral("--video-unscaled=yes") << QStringLiteral("--video-align-x=-1")
              << QStringLiteral("--video-align-y=-1");
  }
  player.start(mpv, arguments << file);
  player.setStandardErrorFile(QProcess::nullDevice());
  bool playing = player.waitForStarted(kWaitBoundMs);
  QByteArray said;
  // The word may arrive in pieces, so the output is gathered. Each wait has its own bound, and a
  // wait that fails ends the loop as not playing.
  while (playing && !said.contains("playing")) {
    playing = player.waitForReadyRead(kWaitBoundMs);
    said += player.readAllStandardOutput();
  }
  if (!playing) {
    endProcess(player);
    return {};
  }
  QThread::msleep(kSettleMs);
  return measureFor(player, &server, seconds);
}
