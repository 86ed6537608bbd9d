// SPDX-License-Identifier: GPL-3.0-or-later
// How long a seek holds the user-interface thread, on an MP3 followed by 4 GiB of zeros (a
// sparse file): seeks into the zeros make the engine scan them for frames. Each iteration is one
// seek handler as the window runs it (MediaDevice::setPosition); a drag is a burst of them.
// Every handler must stay under 250 ms: the "max_ms" counter is the longest one seen.
//   seek_bench --benchmark_repetitions=3
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "playback/media_device.h"
#include "playback/mpv_backend.h"
#include "tests/support/bad_media.h"
#include "tests/support/media_files.h"

namespace {

constexpr qint64 kZeroBytes = 4LL * 1024 * 1024 * 1024;

QString sparseTailFile() {
  static QTemporaryDir dir;
  static const QString path = writeMp3WithSparseTail(dir.path(), "tail.mp3", 3.0, kZeroBytes);
  return path;
}

// `state.range(0)`: 0 seeks into the zeros, one after another at a random-ish place; 1 seeks
// within the sound (the ordinary case, for comparison).
void BM_SeekHandler(benchmark::State& state) {
  const QString file = sparseTailFile();
  if (file.isEmpty()) {
    state.SkipWithError("no ffmpeg to write the MP3");
    return;
  }
  MediaDevice device(std::make_unique<MpvBackend>());
  device.setFileName(file);
  device.open();
  device.play();
  const qint32 length = device.length();
  const bool intoZeros = state.range(0) == 0;
  qint64 longestNs = 0;
  int pending = 0;
  int step = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    ++step;
    const qint32 target = intoZeros ? length / 3 + (step * 7919 % 1000) * 1000 : (step * 337) % 2500;
    clock.start();
    device.setPosition(target);
    longestNs = std::max(longestNs, clock.nsecsElapsed());
    pending += device.lastError() == MpvBackend::kErrorSeekPending ? 1 : 0;
    QCoreApplication::processEvents();
  }
  state.counters["max_ms"] = double(longestNs) / 1e6;
  state.counters["pending"] = pending;
}
BENCHMARK(BM_SeekHandler)->Arg(0)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("QUORVI_AUDIO_OUTPUT")) {
    qputenv("QUORVI_AUDIO_OUTPUT", "null");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
