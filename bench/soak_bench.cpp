// SPDX-License-Identifier: GPL-3.0-or-later
// A soak: 500 opens through the real backend, cycling over a WAV, an MP3, an MPEG program stream
// and a video, each played for a moment, with the process's resident memory and thread count
// after 50 and after 500 opens. Growth between the two is what a long session would leak.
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
#include "tests/support/media_files.h"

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
