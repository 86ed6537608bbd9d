// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/startup_timing.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "bench/support/process_cost.h"
#include "bench/support/screen_probe.h"
#include "tests/support/pulse_server.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/xvfb_server.h"
#include "ui/invent.h"

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The splash is centred on the screen; its emblem starts at (24, 24) in it and is white around
// the bird. This pixel is left of the bird and below the main window, which is mapped (undrawn)
// during the splash; in device pixels, for a screen scaled by `scale`.
QPoint probeFor(double scale) {
  const double left = (kScreenWidth / scale - TInvent::kClientSize.width()) / 2 + 24 + 10;
  const double top = (kScreenHeight / scale - TInvent::kClientSize.height()) / 2 + 24 + 100;
  return QPoint(qRound(left * scale), qRound(top * scale));
}
constexpr int kDrawnBoundMs = 10000;
constexpr int kGoneBoundMs = 5000;
// A sample louder than this is sound; the tone's peak is far above it, silence far below.
constexpr float kSoundLevel = 0.01f;
constexpr int kSoundBoundMs = 10000;
constexpr double kSilenceSeconds = 0.2;

StartupTimes failed(const QString& why) {
  StartupTimes times;
  times.failure = why;
  return times;
}

bool white(QRgb colour) {
  return qRed(colour) >= 0x80 && qGreen(colour) >= 0x80 && qBlue(colour) >= 0x80;
}

bool black(QRgb colour) {
  return qRed(colour) < 0x10 && qGreen(colour) < 0x10 && qBlue(colour) < 0x10;
}

// Starts each of the two alternately: one start of each first that is not counted, then
// `pairs` of each, the first of a pair alternating too. `once` times one start of a program
// with its arguments and environment, or says nothing when it failed.
using OneStart = std::function<std::optional<double>(const QString&, const QStringList&)>;
StartupTimes alternate(const QString& program, const QStringList& programArguments, const QString& reference,
                       const QStringList& referenceArguments, int pairs, const OneStart& once) {
  StartupTimes times;
  for (int round = -1; round < pairs; ++round) {
    const bool programFirst = round % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool isProgram = (turn == 0) == programFirst;
      const std::optional<double> ms =
          isProgram ? once(program, programArguments) : once(reference, referenceArguments);
      if (!ms) {
        times.failure = QStringLiteral("%1 showed nothing in time").arg(isProgram ? program : reference);
        return times;
      }
      if (round >= 0) {
        (isProgram ? times.programMs : times.referenceMs).push_back(*ms);
      }
    }
  }
  times.ok = true;
  return times;
}

}  // namespace

double medianOf(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

StartupTimes timeSplashDrawn(const QString& program, const QString& plainWindow, int pairs, double scale) {
  XvfbServer server(kScreenWidth, kScreenHeight);
  if (!server.running()) {
    return failed(QStringLiteral("no X server"));
  }
  const ScreenProbe probe(server.display());
  if (!probe.connected()) {
    return failed(QStringLiteral("the screen could not be read"));
  }
  QProcessEnvironment env = environmentFor(&server);
  if (scale != 1.0) {
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
  }
  const QPoint probePoint = probeFor(scale);
  return alternate(program, {}, plainWindow, {}, pairs,
                   [&](const QString& executable, const QStringList& arguments) -> std::optional<double> {
                     // The screen is black where the last window was.
                     if (!probe.waitFor(probePoint, black, kGoneBoundMs)) {
                       return std::nullopt;
                     }
                     ChildProcess child;
                     child.setProcessEnvironment(env);
                     child.setStandardOutputFile(QProcess::nullDevice());
                     child.setStandardErrorFile(QProcess::nullDevice());
                     QElapsedTimer clock;
                     clock.start();
                     child.start(executable, arguments);
                     const bool drawn = probe.waitFor(probePoint, white, kDrawnBoundMs);
                     const double ms = double(clock.nsecsElapsed()) / 1e6;
                     endProcess(child);
                     return drawn ? std::optional<double>(ms) : std::nullopt;
                   });
}

StartupTimes timeFirstSound(const QString& program, const QString& file, int pairs) {
  const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  if (mpv.isEmpty()) {
    return failed(QStringLiteral("mpv is not installed"));
  }
  XvfbServer server;
  PulseServer sound;
  if (!server.running() || !sound.running()) {
    return failed(QStringLiteral("no X server or sound server"));
  }
  SinkRecorder recorder(sound);
  if (!recorder.start()) {
    return failed(QStringLiteral("the sink could not be recorded"));
  }
  QProcessEnvironment env = environmentFor(&server);
  env.insert(QStringLiteral("PULSE_SERVER"), sound.address());
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("pulse"));
  // The first loud sample at or after `from`, or -1.
  const auto loud = [&](qint64 from) {
    const std::vector<float>& samples = recorder.samples();
    for (auto i = size_t(from); i < samples.size(); ++i) {
      if (std::fabs(samples[i]) > kSoundLevel) {
        return qint64(i);
      }
    }
    return qint64(-1);
  };
  return alternate(program, {file}, mpv, {QStringLiteral("--no-config"), QStringLiteral("--ao=pulse"), file},
                   pairs,
                   [&](const QString& executable, const QStringList& arguments) -> std::optional<double> {
                     // The last start has gone quiet.
                     QElapsedTimer waited;
                     waited.start();
                     const auto silenceSamples = qint64(kSilenceSeconds * recorder.sampleRate());
                     for (;;) {
                       recorder.poll();
                       const auto size = qint64(recorder.samples().size());
                       if (size > silenceSamples && loud(size - silenceSamples) < 0) {
                         break;
                       }
                       if (waited.elapsed() > kSoundBoundMs) {
                         return std::nullopt;
                       }
                       QThread::msleep(10);
                     }
                     qint64 from = qint64(recorder.samples().size());
                     ChildProcess child;
                     child.setProcessEnvironment(env);
                     child.setStandardOutputFile(QProcess::nullDevice());
                     child.setStandardErrorFile(QProcess::nullDevice());
                     const double started = monotonicSeconds();
                     child.start(executable, arguments);
                     std::optional<double> ms;
                     while (!ms && monotonicSeconds() - started < kSoundBoundMs / 1000.0) {
                       QThread::msleep(2);
                       recorder.poll();
                       const qint64 first = loud(from);
                       if (first >= 0) {
                         ms = (recorder.timeOfSample(first) - started) * 1000;
                       }
                       from = qint64(recorder.samples().size());  // each sample is looked at once
                     }
                     endProcess(child);
                     return ms;
                   });
}
