// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class XvfbServer;

// What a child process (and the X server it draws on) spends while it plays: CPU read from
// /proc/<pid>/stat at both ends of a span, and the peak resident set (VmHWM) at its end.

// User plus system CPU seconds a process has used so far, all its threads counted, or nothing
// when it is gone. In clock ticks (10 ms): spans are measured with cpuSpan() instead.
std::optional<double> cpuSeconds(qint64 pid);
// The peak resident set of a running process in MB (VmHWM), or 0.
double peakRssMb(qint64 pid);

// What one process and its X server spent over a measured span.
struct Cost {
  double programCpu = 0;
  double serverCpu = 0;
  double peakRssMb = 0;
  bool ok = false;
  // For a figure taken from several passes: each pass's total, in the order measured.
  std::vector<double> passTotals;
  double total() const { return programCpu + serverCpu; }
};

// Measures `process` (and `server`'s process, when given) for `seconds` from now and leaves it
// running: the caller may still ask it something before ending it.
Cost measureSpan(QProcess& process, const XvfbServer* server, int seconds);
// measureSpan(), then the process is ended.
Cost measureFor(QProcess& process, const XvfbServer* server, int seconds);

// A child of this benchmark that the kernel ends when the benchmark ends, also when it is killed:
// a player left behind would take CPU from every later measurement on the machine.
class ChildProcess : public QProcess {
 public:
  ChildProcess();
};

// Ends a child: SIGTERM, then SIGKILL if it does not go.
void endProcess(QProcess& process);

// The environment of a measured child: the X server (when given) through xcb, and libmpv's null
// audio output for Quorvi and this benchmark's own libmpv children.
QProcessEnvironment environmentFor(const XvfbServer* server);

// Settling time before a span is measured: start-up and the first frames are not counted.
constexpr int kSettleMs = 1000;
// How long a child may take to start or to answer.
constexpr int kWaitBoundMs = 15000;

// This benchmark's own executable started in child mode `mode` on `file`, on a fresh Xvfb when
// `onServer`, measured after the settling time.
Cost measureOwnChild(const QString& mode, const QString& file, int seconds, bool onServer);
