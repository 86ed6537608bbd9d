// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of measuring the length of a raw stream at open (the packet scan), and what the check
// costs every other file, whose container knows its length (open and stream info, no scan).
// Bytes per second of the scan tell how large a file the scan's limits let through.
//   stream_duration_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include <benchmark/benchmark.h>

#include "playback/stream_duration.h"
#include "tests/support/media_files.h"

namespace {

QString mediaDir() {
  static QTemporaryDir dir;
  return dir.path();
}

struct Media {
  const char* name;
  const char* size;
  const char* encode;  // ffmpeg's options after the inputs
  bool withTone;
};

// Index = the benchmark's argument.
constexpr Media kMedia[] = {
    {"raw10s.m1v", "160x120", "-f mpeg1video", false},
    {"raw10s.mp2v", "640x480", "-c:v mpeg2video -q:v 2 -f mpeg2video", false},
    // About 40 MB: the scan's speed on a large file.
    {"raw60s.mp2v", "640x480", "-c:v mpeg2video -q:v 2 -f mpeg2video", false},
    {"tone10s.wav", nullptr, "-c:a pcm_s16le -f wav", true},
    {"ps10s.mpg", "160x120", "-c:v mpeg2video -c:a mp2 -f vob", true},
};

QString mediaFile(int index) {
  static std::map<int, QString> written;
  if (!written.contains(index)) {
    const Media& media = kMedia[index];
    const int seconds = QString::fromLatin1(media.name).contains(QLatin1String("60s")) ? 60 : 10;
    QStringList arguments;
    if (media.size != nullptr) {
      arguments += {"-f", "lavfi", "-i",
                    QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(media.size).arg(seconds)};
    }
    if (media.withTone) {
      arguments += {"-f", "lavfi", "-i", QStringLiteral("sine=sample_rate=44100:duration=%1").arg(seconds)};
    }
    arguments += QString::fromLatin1(media.encode).split(QLatin1Char(' '));
    written[index] = writeWithFfmpeg(mediaDir(), QString::fromLatin1(media.name), arguments);
  }
  return written[index];
}

void BM_StreamDuration(benchmark::State& state) {
  const auto index = int(state.range(0));
  const QString path = mediaFile(index);
  if (path.isEmpty()) {
    state.SkipWithError("ffmpeg could not write the media");
    return;
  }
  state.SetLabel(kMedia[index].name);
  std::optional<qint64> ms;
  for (auto _ : state) {
    ms = scannedStreamDurationMs(path);
    benchmark::DoNotOptimize(ms);
  }
  state.counters["length_ms"] = double(ms.value_or(-1));
  state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_StreamDuration)->DenseRange(0, int(std::size(kMedia)) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
