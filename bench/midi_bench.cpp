// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of MIDI playback through the media device (the synthesizer's stream played by libmpv):
//   - opening a 10-minute type-1 file and starting it, until `play` returned;
//   - a seek to anywhere in it, until the device stands at the target;
//   - CPU while playing a dense 16-channel file (with the window's 10 ms position tick) against
//     the same length of MP3 through the same device, each in its own process, in one run.
//   midi_bench [--benchmark_...] [--play-seconds=N]
// Audio goes to QUORVI_AUDIO_OUTPUT; unset, the bench uses libmpv's null output.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/device_player.h"
#include "bench/support/play_seconds_option.h"

#include "playback/media_device.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"

extern char** environ;

namespace {

constexpr int kSongSeconds = 600;
constexpr int kDefaultPlaySeconds = 20;
constexpr quint16 kDivision = 480;  // 120 beats a minute: 960 ticks a second
constexpr quint32 kEighth = 240;    // a new chord every eighth note (4 a second)

QString mediaDir() {
  static QTemporaryDir dir;
  return dir.path();
}

// Ten minutes on all 16 channels: a tempo track with a tempo change every bar, and one track a
// channel playing a two-note chord every eighth note (drums on channel 10): about 128 notes a
// second, some 60 voices sounding at once.
QString denseSong() {
  static const QString path = [] {
    constexpr int kChords = kSongSeconds * 4;
    SmfTrack tempo;
    for (int bar = 0; bar < kChords / 8; ++bar) {
      tempo.tempo(bar == 0 ? 0 : 8 * kEighth, bar % 2 == 0 ? 500000 : 480000);
    }
    tempo.end();
    std::vector<SmfTrack> tracks{tempo};
    for (int channel = 0; channel < 16; ++channel) {
      SmfTrack t;
      t.program(0, channel, (channel * 8) % 128).controller(0, channel, 7, 100);
      for (int chord = 0; chord < kChords; ++chord) {
        const int root = 48 + (chord * 5 + channel * 3) % 24;
        t.noteOn(0, channel, root, 90).noteOn(0, channel, root + 7, 80);
        t.noteOff(kEighth, channel, root).noteOff(0, channel, root + 7);
      }
      tracks.push_back(t.end());
    }
    return writeTextFile(mediaDir(), QStringLiteral("dicht.mid"), smfFile(1, kDivision, tracks));
  }();
  return path;
}

void BM_MidiOpenAndPlay(benchmark::State& state) {
  MediaDevice device(std::make_unique<MpvBackend>());
  device.setFileName(denseSong());
  device.open();  // the first open starts the audio output: not counted
  device.play();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    device.open();
    device.play();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_MidiOpenAndPlay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A seek while playing to a random place, until the device reports the target.
void BM_MidiSeek(benchmark::State& state) {
  MediaDevice device(std::make_unique<MpvBackend>());
  device.setFileName(denseSong());
  device.open();
  device.play();
  std::mt19937 random(5);
  // The tempo changes make the song a little shorter than its chords at 120 beats a minute.
  std::uniform_int_distribution<qint32> place(0, device.length() - 1);
  for (auto _ : state) {
    const qint32 target = place(random);
    const auto start = std::chrono::steady_clock::now();
    device.setPosition(target);
    if (device.position() != target) {
      state.SkipWithError("the seek did not land on its target");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    device.play();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_MidiSeek)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// --- the playback cost comparison: each file plays in a child process ---

// CPU seconds of a child process playing `file` for `seconds`; negative when it failed.
double childCpuSeconds(const QString& file, int seconds) {
  const std::string self = QCoreApplication::applicationFilePath().toStdString();
  const std::string path = file.toStdString();
  const std::string duration = std::to_string(seconds);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>("--child-device"),
                             const_cast<char*>(path.c_str()), const_cast<char*>(duration.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void comparePlaybackCost(int seconds) {
  const QString mp3 = writeToneMp3(mediaDir(), "lang.mp3", kSongSeconds);
  if (mp3.isEmpty()) {
    std::printf("playback cost: skipped (ffmpeg is needed to make the MP3)\n");
    return;
  }
  const double midi = childCpuSeconds(denseSong(), seconds);
  const double mpeg = childCpuSeconds(mp3, seconds);
  if (midi < 0 || mpeg < 0) {
    std::printf("playback cost: a player failed\n");
    return;
  }
  std::printf("playback cost of %d s through the device (10 ms tick), whole process:\n", seconds);
  std::printf("  dense 16-channel MIDI: CPU %.3f s = %.1f %% of one core\n", midi, 100 * midi / seconds);
  std::printf("  MP3 of the same length: CPU %.3f s = %.1f %% of one core\n", mpeg, 100 * mpeg / seconds);
  std::printf("  MIDI beyond MP3: %.1f %% of one core\n", 100 * (midi - mpeg) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QUORVI_AUDIO_OUTPUT")) {
    qputenv("QUORVI_AUDIO_OUTPUT", "null");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc == 4 && std::strcmp(argv[1], "--child-device") == 0) {
    return playWithDevice(argv[2], std::atoi(argv[3]));
  }
  const int playSeconds = runBenchmarksTakingPlaySeconds(argc, argv, kDefaultPlaySeconds);
  comparePlaybackCost(playSeconds);
  return 0;
}
