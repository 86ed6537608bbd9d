// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private PulseAudio server with one null sink, for tests that listen to what the program
// plays. It runs without a desktop session or session bus (as CI does, also as root), keeps
// its socket, cookie and state in a temporary folder of its own, and stops when destroyed.
// Clients reach it through `address()` (PULSE_SERVER); what the sink plays can be recorded
// from `monitorSource()`.
class PulseServer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kChannels = 2;

  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool running() const { return running_; }
  // Why the server did not start (for the test's failure message).
  QString startError() const { return error_; }
  QString address() const { return QStringLiteral("unix:") + socketPath(); }
  QString sinkName() const { return QStringLiteral("quorvi_test"); }
  QString monitorSource() const { return sinkName() + QStringLiteral(".monitor"); }

  // Points this process's libpulse clients (libmpv's pulse output) at the server.
  void useInThisProcess() const;
  // Ends the server at once, as a crashed or logged-out sound server would.
  void kill();

 private:
  QString socketPath() const { return dir_.filePath(QStringLiteral("native")); }
  bool waitUntilAnswering();

  QTemporaryDir dir_;
  QProcess server_;
  bool running_ = false;
  QString error_;
};
