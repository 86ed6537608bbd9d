// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/xvfb_server.h"

#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kAttempts = 20;
// Displays from here up: above the :0, :1 … a desktop's own X server takes, and spread so that
// tests running side by side rarely ask for the same number (the loser simply tries another).
constexpr int kFirstDisplay = 100;
constexpr int kDisplays = 30000;

// The X server's lock file names the process that holds the display.
bool lockHeldBy(int display, qint64 pid) {
  QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
  if (!lock.open(QIODevice::ReadOnly)) {
    return false;
  }
  bool ok = false;
  const qint64 holder = lock.readAll().trimmed().toLongLong(&ok);
  return ok && holder == pid;
}

// A client can connect and gets the server's set-up reply.
bool answers(int display) {
  xcb_connection_t* connection =
      xcb_connect(QStringLiteral(":%1").arg(display).toLatin1().constData(), nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}
}  // namespace

// Each attempt asks for an explicit display picked at random. Xvfb takes a display by creating
// its lock file, atomically, and exits when another server holds it. (Its -displayfd search
// creates no lock file at all, so two servers searching side by side could both bind :0, one
// taking the other's socket path: the program once got a refused connection while screenshots
// reached the other server.) The server counts as running once its lock file names it and a
// client connects; -noreset keeps it from resetting when that probe disconnects, which would
// refuse the next client for a moment.
XvfbServer::XvfbServer(int width, int height, const QStringList& extraArguments) {
  for (int attempt = 0; attempt < kAttempts && !running_; ++attempt) {
    start(kFirstDisplay + QRandomGenerator::global()->bounded(kDisplays), width, height, extraArguments);
  }
}

void XvfbServer::start(int display, int width, int height, const QStringList& extraArguments) {
  stop();
  server_.start(
      QStringLiteral("Xvfb"),
      QStringList{QStringLiteral(":%1").arg(display), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-br"),
                  QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
          extraArguments);
  if (!server_.waitForStarted()) {
    return;
  }
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kStartTimeoutMs && server_.state() == QProcess::Running) {
    if (lockHeldBy(display, server_.processId()) && answers(display)) {
      number_ = display;
      running_ = true;
      return;
    }
    server_.waitForFinished(20);
  }
}

void XvfbServer::stop() {
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    if (!server_.waitForFinished(3000)) {
      server_.kill();
      server_.waitForFinished();
    }
  }
}

XvfbServer::~XvfbServer() {
  stop();
}
QImage XvfbServer::screenshot() const {
  QProcess import;
  import.start(QStringLiteral("import"), {QStringLiteral("-display"), display(), QStringLiteral("-window"),
                                          QStringLiteral("root"), QStringLiteral("png:-")});
  if (!import.waitForFinished(15000) || import.exitCode() != 0) {
    return {};
  }
  return QImage::fromData(import.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}
