// SPDX-License-Identifier: GPL-3.0-or-later
// How long a seek holds the user-interface thread. Each iteration is one seek handler as the
// window runs it (MediaDevice::setPosition); a drag is a burst of them. Every handler must stay
// under 250 ms: the "max_ms" counter is the longest one seen, "pending" the seeks left to finish
// on their own. Four cases, one run:
//   - an MP3 followed by 4 GiB of zeros (a sparse file): seeks into the zeros make the engine
//     scan them for frames;
//   - the same MP3, seeking within its sound (the ordinary case, the reference for the others);
//   - a paused 320x240 H.264 video (with sound) with its picture shown: the engine finishes such
//     a seek only once the target's frame has been taken, so this is where a wait that does not
//     take frames shows (every seek pending at the seek bound);
//   - a drag across a 1280x720 H.264 video: most of its seeks decode for longer than the bound
//     and are left in flight, and the next one must not wait for the engine while the engine
//     waits for the frame of the one before (a handler of 200 ms).
//   seek_bench --benchmark_repetitions=3
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/support/video_clip.h"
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

QString videoFile(bool large) {
  static QTemporaryDir dir;
  static const QString small = writeVideoClip(dir.path(), "clip.mp4", 10);
  static const QString hd = writeVideoClip(dir.path(), "hd.mp4", 20, QSize(1280, 720));
  return large ? hd : small;
}

enum SeekCase : int64_t { kIntoZeros, kWithinSound, kInVideo, kDragAcrossVideo };

// `state.range(0)`: a SeekCase.
void BM_SeekHandler(benchmark::State& state) {
  const auto seekCase = SeekCase(state.range(0));
  const bool video = seekCase == kInVideo || seekCase == kDragAcrossVideo;
  const QString file = video ? videoFile(seekCase == kDragAcrossVideo) : sparseTailFile();
  if (file.isEmpty()) {
    state.SkipWithError("no ffmpeg to write the file");
    return;
  }
  KeptFrame surface;
  MediaDevice device(std::make_unique<MpvBackend>());
  device.setDisplay(&surface);
  device.setFileName(file);
  device.open();
  if (!video) {
    device.play();
  }
  const qint32 length = device.length();
  qint64 longestNs = 0;
  int pending = 0;
  int step = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    ++step;
    const qint32 target = seekCase == kIntoZeros     ? length / 3 + (step * 7919 % 1000) * 1000
                          : seekCase == kWithinSound ? (step * 337) % 2500
                          : seekCase == kInVideo     ? (step * 2371) % (length - 500)
                                                     : 500 + (step * 150) % (length - 1000);
    clock.start();
    device.setPosition(target);
    longestNs = std::max(longestNs, clock.nsecsElapsed());
    pending += device.lastError() == MpvBackend::kErrorSeekPending ? 1 : 0;
    QCoreApplication::processEvents();
  }
  device.close();  // before the surface goes
  state.counters["max_ms"] = double(longestNs) / 1e6;
  state.counters["pending"] = pending;
}
BENCHMARK(BM_SeekHandler)
    ->Arg(kIntoZeros)
    ->Arg(kWithinSound)
    ->Arg(kInVideo)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
// A drag is longer: the wait it must not meet comes about once in a hundred and fifty seeks.
BENCHMARK(BM_SeekHandler)->Arg(kDragAcrossVideo)->Iterations(120)->Unit(benchmark::kMillisecond);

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
