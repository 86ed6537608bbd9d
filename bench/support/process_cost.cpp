// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/process_cost.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>

#include "tests/support/xvfb_server.h"

std::optional<double> cpuSeconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  const QByteArray text = stat.readAll();
  // The command name may hold blanks; the fields after it start behind its closing bracket.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  constexpr int kUtime = 11;  // field 14 of the whole line
  constexpr int kStime = 12;
  if (fields.size() <= kStime) {
    return std::nullopt;
  }
  const double ticks = double(sysconf(_SC_CLK_TCK));
  return (fields[kUtime].toDouble() + fields[kStime].toDouble()) / ticks;
}

namespace {

// The run time of the process's live threads so far, in nanoseconds (the first field of each
// thread's schedstat), or -1.
double threadNanoseconds(qint64 pid) {
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  if (threads.isEmpty()) {
    return -1;
  }
  double sum = 0;
  for (const QString& thread : threads) {
    QFile stat(tasks.filePath(thread + QStringLiteral("/schedstat")));
    if (stat.open(QIODevice::ReadOnly)) {
      sum += stat.readAll().split(' ').constFirst().toDouble();
    }
  }
  return sum;
}

// Where a process's CPU stood at one moment, read both ways.
struct CpuReading {
  double ticks = -1;    // seconds, every thread that ever ran, 10 ms steps
  double threads = -1;  // seconds, the threads alive now, to the nanosecond
};

CpuReading readCpu(qint64 pid) {
  const double nanoseconds = threadNanoseconds(pid);
  return {cpuSeconds(pid).value_or(-1), nanoseconds < 0 ? -1 : nanoseconds / 1e9};
}

// The CPU spent between two readings: the live threads' nanoseconds when no thread that ran in
// between has ended (the two ways agree within the ticks' rounding), the ticks otherwise. A span
// of 15 s of bare libmpv is about 15 ticks, too coarse for a reference on its own. -1 when a
// reading failed.
double cpuBetween(const CpuReading& start, const CpuReading& end) {
  if (start.ticks < 0 || end.ticks < 0) {
    return -1;
  }
  const double byTicks = end.ticks - start.ticks;
  const double byThreads = end.threads - start.threads;
  const double tickSeconds = 1.0 / double(sysconf(_SC_CLK_TCK));
  const bool threadsAgree = start.threads >= 0 && end.threads >= 0 &&
                            byThreads > byTicks - 2.5 * tickSeconds &&
                            byThreads < byTicks + 2.5 * tickSeconds;
  return threadsAgree ? byThreads : byTicks;
}

}  // namespace

double peakRssMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) {
      return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    }
  }
  return 0;
}

Cost measureSpan(QProcess& process, const XvfbServer* server, int seconds) {
  const qint64 pid = process.processId();
  const qint64 serverPid = server != nullptr ? server->processId() : 0;
  const CpuReading programStart = readCpu(pid);
  const CpuReading serverStart = server != nullptr ? readCpu(serverPid) : CpuReading{};
  QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
  const CpuReading programEnd = readCpu(pid);
  const CpuReading serverEnd = server != nullptr ? readCpu(serverPid) : CpuReading{};
  Cost cost;
  const bool alive = process.state() == QProcess::Running;
  cost.programCpu = cpuBetween(programStart, programEnd);
  cost.serverCpu = server != nullptr ? cpuBetween(serverStart, serverEnd) : 0;
  cost.peakRssMb = peakRssMb(pid);
  cost.ok = alive && cost.programCpu >= 0 && cost.serverCpu >= 0;
  return cost;
}

Cost measureFor(QProcess& process, const XvfbServer* server, int seconds) {
  const Cost cost = measureSpan(process, server, seconds);
  endProcess(process);
  return cost;
}

ChildProcess::ChildProcess() {
  setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void endProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) {
    return;
  }
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

QProcessEnvironment environmentFor(const XvfbServer* server) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (server != nullptr) {
    env.insert(QStringLiteral("DISPLAY"), server->display());
  }
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
  return env;
}

Cost measureOwnChild(const QString& mode, const QString& file, int seconds, bool onServer) {
  std::optional<XvfbServer> server;
  if (onServer) {
    server.emplace();
    if (!server->running()) {
      return {};
    }
  }
  ChildProcess child;
  child.setProcessEnvironment(environmentFor(onServer ? &*server : nullptr));
  child.start(QCoreApplication::applicationFilePath(), {mode, file});
  if (!child.waitForStarted(kWaitBoundMs)) {
    return {};
  }
  QThread::msleep(kSettleMs);
  return measureFor(child, onServer ? &*server : nullptr, seconds);
}
