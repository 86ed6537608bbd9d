// SPDX-License-Identifier: GPL-3.0-or-later
// A soak: 500 opens through the real backend, cycling over a WAV, an MP3, an MPEG program stream
// and a video, each played for a moment, with the process's resident memory and thread count
// after 50 and after 500 opens. Growth between the two is what a long session would leak.
// Then files padded with zeros after their content: the peak resident memory while one is
// opened and played, beside the same content without the zeros, measured in the same run.
//   soak_bench
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "playback/media_device.h"
#include "playback/mpv_backend.h"
#include "tests/support/bad_media.h"
#include "tests/support/media_files.h"
#include "tests/support/pattern_media.h"

namespace {

qint64 statusValue(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) {
      return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').front().toLongLong();
    }
  }
  return 0;
}

void BM_Soak(benchmark::State& state) {
  QTemporaryDir dir;
  std::vector<QString> files = {
      writeToneWav(dir.path(), "a.wav", 2.0), writeToneMp3(dir.path(), "b.mp3", 2.0),
      writeWithFfmpeg(dir.path(), "c.mpg",
                      {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                       "sine=duration=2", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"}),
      writeY4mVideo(dir.path(), "d.y4m", 25)};
  std::erase_if(files, [](const QString& file) { return file.isEmpty(); });
  for (auto _ : state) {
    MediaDevice device(std::make_unique<MpvBackend>());
    for (int open = 1; open <= 500; ++open) {
      device.setFileName(files[size_t(open) % files.size()]);
      device.open();
      device.play();
      for (int tick = 0; tick < 3; ++tick) {
        QCoreApplication::processEvents();
        device.position();
        QThread::msleep(5);
      }
      if (open == 50) {
        state.counters["rss_50_MiB"] = double(statusValue("VmRSS:")) / 1024;
        state.counters["threads_50"] = double(statusValue("Threads:"));
      }
    }
    state.counters["rss_500_MiB"] = double(statusValue("VmRSS:")) / 1024;
    state.counters["threads_500"] = double(statusValue("Threads:"));
  }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

// Opens and plays `path` to its end on a fresh device; the peak resident memory meanwhile, MiB.
double peakWhilePlayingMiB(const QString& path) {
  MediaDevice device(std::make_unique<MpvBackend>());
  resetPeakResidentBytes();
  device.setFileName(path);
  device.open();
  device.play();
  for (int tick = 0; tick < 1000 && device.position() != device.length(); ++tick) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return double(peakResidentBytes()) / (1024 * 1024);
}

// Arg 0: a WAV + 64 MiB of zeros; 1: a raw MPEG video + a sparse GiB; 2: an MPEG program stream
// + a sparse 256 MiB. The goal: the padded file peaks within 300 MiB (and near the plain one).
void BM_ZeroPaddedPeak(benchmark::State& state) {
  QTemporaryDir dir;
  const auto write = [&](const QString& name) {
    switch (state.range(0)) {
      case 0:
        return writeToneWav(dir.path(), name + ".wav", 2.0);
      case 1:
        return writePatternMedia(dir.path(), name, patternMediaFor("m1v"), 2);
      default:
        return writePatternMedia(dir.path(), name, patternMediaFor("mpg"), 2);
    }
  };
  const qint64 zeros[] = {64LL << 20, 1LL << 30, 256LL << 20};
  const QString plain = write(QStringLiteral("plain"));
  const QString padded = write(QStringLiteral("padded"));
  if (plain.isEmpty() || padded.isEmpty() ||
      !appendZeros(padded, zeros[state.range(0)], state.range(0) != 0)) {
    state.SkipWithError("the media could not be written");
    return;
  }
  for (auto _ : state) {
    const double plainPeak = peakWhilePlayingMiB(plain);
    const double paddedPeak = peakWhilePlayingMiB(padded);
    state.counters["plain_peak_MiB"] = plainPeak;
    state.counters["padded_peak_MiB"] = paddedPeak;
    state.counters["padded_to_plain"] = paddedPeak / plainPeak;
    state.counters["goal_met"] = paddedPeak < 300 ? 1 : 0;
  }
}
BENCHMARK(BM_ZeroPaddedPeak)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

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
