// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/weston_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>

namespace {

// Runs a private headless weston and takes pictures of its output. The constructor prepares a
// runtime directory, a configuration and an environment, starts the compositor and then blocks
// until its desktop shows in a screenshot. A failure on the way does not throw but leaves
// `running_` false, so callers have to check `running()`. `clientEnvironment` points a client at
// this compositor, and `screenshot` uses it for its own tool.
constexpr int kStartTimeoutMs = 15000;
constexpr int kScreenshotTimeoutMs = 10000;
// Tells the servers of one process apart in the socket name; the process id tells the processes
// apart.
std::atomic<int> serial{0};

// Whether the desktop shell has drawn: its panel along the top and its background below. The
// compositor answers screenshots before that, with an all-black output; a test that took such a
// screenshot as its desktop would find the desktop nowhere later.
bool desktopDrawn(const QImage& shot) {
  const auto rowHasColour = [&](int y) {
    for (int x = 0; x < shot.width(); ++x) {
      // The mask drops the alpha byte, since opaque black would otherwise count as a colour.
      if ((shot.pixel(x, y) & RGB_MASK) != 0) {
        return true;
      }
    }
    return false;
  };
  // The null check has to come first, because a null image has no rows to read.
  return !shot.isNull() && rowHasColour(0) && rowHasColour(shot.height() - 1);
}

}  // namespace

WestonServer::WestonServer(int width, int height)
    : socket_(QStringLiteral("quorvi-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(serial++)) {
  if (!runtimeDir_.isValid()) {
    return;
  }
  QFile::setPermissions(runtimeDir_.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // No fade-in of the desktop and no window animations: a screenshot shows the final picture.
  const QString config = QDir(runtimeDir_.path()).filePath(QStringLiteral("weston.ini"));
  QFile ini(config);
  if (!ini.open(QIODevice::WriteOnly) ||
      ini.write("[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n"
                "focus-animation=none\n") < 0) {
    return;
  }
  // Closing writes out the buffered text before weston reads the file.
  ini.close();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
  // The displays of the session that runs the tests are hidden from the compositor.
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("DISPLAY"));
  server_.setProcessEnvironment(env);
  server_.setProcessChannelMode(QProcess::MergedChannels);
  // With a file there is no pipe to drain while weston runs, and the log can still be read below
  // when the start fails.
  server_.setStandardOutputFile(QDir(runtimeDir_.path()).filePath(QStringLiteral("weston.log")));
  server_.start(QStringLiteral("weston"),
                {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                 QStringLiteral("--socket=") + socket_, QStringLiteral("--width=%1").arg(width),
                 QStringLiteral("--height=%1").arg(height), QStringLiteral("--idle-time=0"),
                 QStringLiteral("--debug"), QStringLiteral("--config=") + config});
  if (!server_.waitForStarted()) {
    return;
  }
  // Ready once the socket exists and the shell has drawn the desktop.
  QElapsedTimer clock;
  clock.start();
  const QString socketPath = QDir(runtimeDir_.path()).filePath(socket_);
  // The time is checked only between attempts: a screenshot begun after 14.9 s may still use its
  // own 10 s.
  while (clock.elapsed() < kStartTimeoutMs && server_.state() == QProcess::Running) {
    if (QFile::exists(socketPath)) {
      // Set before the desktop is known to be drawn, because `screenshot` gives a null image
      // without it. It is taken back after the loop when the desktop never appeared.
      running_ = true;
      if (desktopDrawn(screenshot())) {
        return;
      }
    }
    QThread::msleep(100);
  }
  running_ = false;
  // Why, for the test's output.
  QFile log(QDir(runtimeDir_.path()).filePath(QStringLiteral("weston.log")));
  if (log.open(QIODevice::ReadOnly)) {
    qWarning("weston did not come up (state %d, %lld ms); its log:\n%s", int(server_.state()),
             static_cast<long long>(clock.elapsed()), log.readAll().right(4000).constData());
  }
}

WestonServer::~WestonServer() {
  if (server_.state() != QProcess::NotRunning) {
    // Asks weston to end and kills it after 5 seconds. Waiting here means that the runtime
    // directory is removed only after the process has had its chance to finish.
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
      server_.kill();
      server_.waitForFinished();
    }
  }
}

QProcessEnvironment WestonServer::clientEnvironment(QProcessEnvironment base) const {
  base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir_.path());
  base.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
  // Without an X display, a client cannot fall back to the session's own screen.
  base.remove(QStringLiteral("DISPLAY"));
  return base;
}

QImage WestonServer::screenshot() const {
  if (!running_) {
    return {};
  }
  // weston-screenshooter writes wayland-screenshot-<time>.png into its working directory.
  QTemporaryDir out;
  if (!out.isValid()) {
    return {};
  }
  // Declared after `out`, so it is destroyed first: a tool that overran its time is killed before
  // its working directory goes.
  QProcess tool;
  tool.setProcessEnvironment(clientEnvironment(QProcessEnvironment::systemEnvironment()));
  tool.setWorkingDirectory(out.path());
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(QStringLiteral("weston-screenshooter"), {});
  if (!tool.waitForFinished(kScreenshotTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
      tool.exitCode() != 0) {
    return {};
  }
  const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (files.isEmpty()) {
    return {};
  }
  // The fixed format lets tests compare pixels whatever the PNG holds. A file that cannot be read
  // stays a null image.
  return QImage(QDir(out.path()).filePath(files.first())).convertToFormat(QImage::Format_RGB32);
}
