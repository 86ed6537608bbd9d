// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pulse_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>

#include <sys/prctl.h>

namespace {
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 3000;
}  // namespace

PulseServer::PulseServer() {
  if (!dir_.isValid()) {
    error_ = QStringLiteral("no temporary folder");
    return;
  }
  // Everything the server and its clients look up (runtime folder, cookie, state) stays in the
  // temporary folder, so parallel tests and a user's own sound server never meet.
  QDir(dir_.path()).mkpath(QStringLiteral("run"));
  QDir(dir_.path()).mkpath(QStringLiteral("home"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("home")));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  env.remove(QStringLiteral("PULSE_SERVER"));
  server_.setProcessEnvironment(env);
  // A test that dies does not leave its sound server behind.
  server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_.setStandardOutputFile(QProcess::nullDevice());
  server_.start(
      QStringLiteral("pulseaudio"),
      {QStringLiteral("-n"),  // no default configuration: only the modules below
       QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
       QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=false"),
       QStringLiteral("--log-level=error"), QStringLiteral("--enable-memfd=no"),
       QStringLiteral("--load=module-null-sink sink_name=%1 rate=%2 channels=%3")
           .arg(sinkName())
           .arg(kSampleRate)
           .arg(kChannels),
       QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socketPath())});
  if (!server_.waitForStarted()) {
    error_ = QStringLiteral("pulseaudio could not be started: ") + server_.errorString();
    return;
  }
  running_ = waitUntilAnswering();
  if (!running_ && error_.isEmpty()) {
    error_ = QStringLiteral("pulseaudio did not answer within %1 ms").arg(kStartTimeoutMs);
  }
}

// The server is ready once `pactl info` gets an answer through its socket.
bool PulseServer::waitUntilAnswering() {
  const QDeadlineTimer deadline(kStartTimeoutMs);
  while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
    if (QFileInfo::exists(socketPath())) {
      QProcess info;
      info.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + address(), QStringLiteral("info")});
      if (info.waitForFinished(kStopTimeoutMs) && info.exitStatus() == QProcess::NormalExit &&
          info.exitCode() == 0) {
        return true;
      }
    }
    QThread::msleep(20);
  }
  if (server_.state() != QProcess::Running) {
    error_ = QStringLiteral("pulseaudio ended at start (exit code %1)").arg(server_.exitCode());
  }
  return false;
}

void PulseServer::useInThisProcess() const {
  qputenv("PULSE_SERVER", address().toLocal8Bit());
  // libpulse must not try to start or find a server of the user's own.
  qputenv("PULSE_RUNTIME_PATH", dir_.filePath(QStringLiteral("run")).toLocal8Bit());
}

void PulseServer::kill() {
  if (server_.state() != QProcess::NotRunning) {
    server_.kill();
    server_.waitForFinished(kStopTimeoutMs);
  }
  running_ = false;
}

PulseServer::~PulseServer() {
  if (server_.state() != QProcess::NotRunning) {
    server_.terminate();
    if (!server_.waitForFinished(kStopTimeoutMs)) {
      server_.kill();
      server_.waitForFinished(kStopTimeoutMs);
    }
  }
}
