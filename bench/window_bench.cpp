// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the main window's playback:
//   1. one position-timer tick (TimerTimer: its device queries and control writes) with the real
//      libmpv backend playing a 60 s WAV; the window is never shown, so nothing is painted;
//   2. the performance goals, each row against its reference in the same run, all on private
//      Xvfb servers with libmpv's null audio output, the X server's CPU counted with the
//      program's, over N seconds of steady playback (start-up not counted):
//        - the built `quorvi` playing an MP3 from its command line (the starfield stands still)
//          and in audio mode with the starfield running (Stop, then Play clicked in the real
//          window), against a bare libmpv program playing the same file;
//        - the window in video mode playing a 320 x 240 H.264 file in its panel, against mpv's
//          own X11 output at 160 x 120;
//        - the peak resident memory of each;
//      and the floors in the same run: a loop that sleeps to each 10 ms period and reads the
//      position, the same with a Qt timer on the X server, and a plain Qt window that repaints
//      a position label, or the label and a starfield frame, each tick (the frame also sent as
//      one X image request past Qt's repaint).
//   window_bench [--benchmark_...] [--measure-seconds=N] [--program=PATH]
// --measure-seconds=0 leaves the comparison out.
#include <mpv/client.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "bench/support/bare_player.h"
#include "bench/support/floor_players.h"
#include "playback/mpv_backend.h"
#include "playback/wave_out.h"
#include "tests/support/media_files.h"
#include "tests/support/window_fixture.h"
#include "tests/support/xvfb_server.h"
#include "ui/skin.h"
#include "widgets/skin_label.h"

namespace {

constexpr double kTickMediaSeconds = 60;
constexpr int kDefaultMeasureSeconds = 15;
constexpr int kWaitBoundMs = 15000;
constexpr int kSplashBoundMs = 5000;
// Where the window puts itself and the centres of the Play pair and Stop, in window pixels.
constexpr int kWindowLeft = 442;
constexpr int kWindowTop = 205;
constexpr int kPlayPairX = 31;
constexpr int kStopX = 117;
constexpr int kButtonsY = 52;
// The video area inside its bevel, on the screen.
constexpr QRect kDisplayArea(kWindowLeft + 278, kWindowTop + 10, 156, 116);

QString mediaDir() {
  static QTemporaryDir dir;
  return dir.path();
}

// --- 1. one tick ---

void BM_TimerTick(benchmark::State& state) {
  static const QString wav = writeToneWav(mediaDir(), "tick.wav", kTickMediaSeconds);
  auto dialog = std::make_unique<ScriptedFileDialog>();
  dialog->answers.push_back(OpenDialogChoice{wav, 1});
  MainFensterServices services;
  services.mediaBackend = std::make_unique<MpvBackend>();
  services.fileDialog = std::move(dialog);
  services.urlOpener = std::make_unique<RecordingUrlOpener>();
  TMainFenster window(Skin::load(), std::move(services));
  window.OpenClick();  // audio mode: the starfield runs, so the tick also writes its speed
  // The benchmark calls the tick itself; the window's own timer would add ticks of its own.
  window.Timer->stop();
  const QDeadlineTimer deadline(kWaitBoundMs);
  while (window.Player.position() == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    QThread::usleep(200);
  }
  for (auto _ : state) {
    window.TimerTimer();
  }
  if (window.ByteProg->caption() == QStringLiteral("0")) {
    state.SkipWithError("the media did not play");
  }
  window.StopClick();
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// --- 2. the whole program against its references ---

// User plus system CPU seconds a process has used so far (/proc/<pid>/stat), or nothing.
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

// The peak resident set of a running process in MB (VmHWM), or 0.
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

bool xdotool(const XvfbServer& server, const QStringList& args, QString* out = nullptr) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), server.display());
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral("xdotool"), args);
  if (!tool.waitForFinished(5000)) {
    return false;
  }
  if (out != nullptr) {
    *out = QString::fromLocal8Bit(tool.readAllStandardOutput());
  }
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void click(const XvfbServer& server, int windowX, int windowY) {
  xdotool(server, {QStringLiteral("mousemove"), QString::number(kWindowLeft + windowX),
                   QString::number(kWindowTop + windowY), QStringLiteral("click"), QStringLiteral("1")});
}

bool windowShown(const XvfbServer& server, const QString& namePattern) {
  QString found;
  xdotool(server,
          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern},
          &found);
  return !found.trimmed().isEmpty();
}

// Waits until the main window is on screen after the splash: the splash ("Invent — Quorvi") has
// come and gone. The main window is mapped, undrawn, during the splash already, so its own
// visibility says nothing.
bool waitForMainWindow(const XvfbServer& server) {
  const QString splash = QStringLiteral("^Invent");
  const QDeadlineTimer deadline(kWaitBoundMs);
  // A short splash may come and go between two looks; it never comes later than this.
  const QDeadlineTimer splashBound(kSplashBoundMs);
  while (!windowShown(server, splash) && !splashBound.hasExpired()) {
    QThread::msleep(20);
  }
  while (windowShown(server, splash) && !deadline.hasExpired()) {
    QThread::msleep(50);
  }
  return !deadline.hasExpired() && windowShown(server, QStringLiteral("^Quorvi$"));
}

// Ends a child that a measurement gave up on.
void endProcess(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

// What one process (and the X server it draws on, if any) spent over the measured span.
struct Cost {
  double programCpu = 0;
  double serverCpu = 0;
  double peakRssMb = 0;
  bool starsMoving = false;
  bool ok = false;
  double total() const { return programCpu + serverCpu; }
};

// Measures `process` (and `server`'s process, when given) for `seconds` from now; the process is
// ended afterwards.
Cost measureFor(QProcess& process, const XvfbServer* server, int seconds) {
  const qint64 pid = process.processId();
  const qint64 serverPid = server != nullptr ? server->processId() : 0;
  const double programStart = cpuSeconds(pid).value_or(-1);
  const double serverStart = server != nullptr ? cpuSeconds(serverPid).value_or(-1) : 0;
  QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
  Cost cost;
  const bool alive = process.state() == QProcess::Running;
  cost.programCpu = cpuSeconds(pid).value_or(-1) - programStart;
  cost.serverCpu = server != nullptr ? cpuSeconds(serverPid).value_or(-1) - serverStart : 0;
  cost.peakRssMb = peakRssMb(pid);
  endProcess(process);
  cost.ok = alive && programStart >= 0 && serverStart >= 0 && cost.programCpu >= 0 && cost.serverCpu >= 0;
  return cost;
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

// Settling time before a span is measured: start-up and the first frames are not counted.
constexpr int kSettleMs = 1000;

// This benchmark's own child in `mode` playing `file`, on a fresh Xvfb when `onServer`: the bare
// libmpv program and the floors.
Cost measureChild(const char* mode, const QString& file, int seconds, bool onServer) {
  std::optional<XvfbServer> server;
  if (onServer) {
    server.emplace();
    if (!server->running()) {
      return {};
    }
  }
  QProcess child;
  child.setProcessEnvironment(environmentFor(onServer ? &*server : nullptr));
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), file});
  if (!child.waitForStarted(kWaitBoundMs)) {
    return {};
  }
  QThread::msleep(kSettleMs);
  return measureFor(child, onServer ? &*server : nullptr, seconds);
}

// The built program on a fresh Xvfb with `file` on its command line, measured once its main
// window is on screen. With `starfield`, Stop and then Play are clicked first: Play's starfield
// step starts the starfield in audio mode and hides the logo, as after opening through the
// dialog.
Cost measureProgram(const QString& program, const QString& file, int seconds, bool starfield) {
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  QProcess quorvi;
  quorvi.setProcessEnvironment(environmentFor(&server));
  quorvi.start(program, {file});
  if (!quorvi.waitForStarted(kWaitBoundMs) || !waitForMainWindow(server)) {
    endProcess(quorvi);
    return {};
  }
  QThread::msleep(500);  // the hand-over raises the window
  bool starsMoving = false;
  if (starfield) {
    click(server, kStopX, kButtonsY);
    // Far enough apart that the two clicks are never taken for a double click.
    QThread::msleep(700);
    click(server, kPlayPairX, kButtonsY);
    // The stars move in the video area: two pictures of it differ.
    QThread::msleep(300);
    const QImage first = server.screenshot().copy(kDisplayArea);
    QThread::msleep(100);
    const QImage second = server.screenshot().copy(kDisplayArea);
    starsMoving = !first.isNull() && first != second;
  }
  QThread::msleep(kSettleMs);
  Cost cost = measureFor(quorvi, &server, seconds);
  cost.starsMoving = starsMoving;
  return cost;
}

// The main window in video mode, opened through the dialog path with the video filter (this
// benchmark's own child process, since a real dialog cannot be driven reliably here).
Cost measureVideoWindow(const QString& file, int seconds) {
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  QProcess child;
  child.setProcessEnvironment(environmentFor(&server));
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-video"), file});
  if (!child.waitForStarted(kWaitBoundMs) || !child.waitForReadyRead(kWaitBoundMs)) {
    endProcess(child);
    return {};
  }
  QThread::msleep(kSettleMs);
  Cost cost = measureFor(child, &server, seconds);
  return cost;
}

// mpv's own X11 output at the panel's size, the native reference for the video row.
Cost measureMpvX11(const QString& file, int seconds) {
  const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  if (mpv.isEmpty()) {
    return {};
  }
  XvfbServer server;
  if (!server.running()) {
    return {};
  }
  QProcess player;
  player.setProcessEnvironment(environmentFor(&server));
  player.start(mpv,
               {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"), QStringLiteral("--ao=null"),
                QStringLiteral("--geometry=160x120"), QStringLiteral("--autofit=160x120"),
                QStringLiteral("--term-status-msg="), QStringLiteral("--term-playing-msg=playing"), file});
  player.setStandardErrorFile(QProcess::nullDevice());
  bool playing = player.waitForStarted(kWaitBoundMs);
  QByteArray said;
  while (playing && !said.contains("playing")) {
    playing = player.waitForReadyRead(kWaitBoundMs);
    said += player.readAllStandardOutput();
  }
  if (!playing) {
    endProcess(player);
    return {};
  }
  QThread::msleep(kSettleMs);
  return measureFor(player, &server, seconds);
}

// The video mode child: the real window and engine, shown on the X server the environment names,
// opened through a scripted answer of the dialog that chooses the video filter.
int runVideoWindow(int argc, char** argv, const QString& file) {
  Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  auto backend = std::make_unique<MpvBackend>();
  auto dialog = std::make_unique<ScriptedFileDialog>();
  dialog->answers.push_back(OpenDialogChoice{file, 2});
  MainFensterServices services;
  services.waveOut = std::make_unique<EngineWaveOut>(*backend);
  services.mediaBackend = std::move(backend);
  services.fileDialog = std::move(dialog);
  services.urlOpener = std::make_unique<RecordingUrlOpener>();
  TMainFenster window(Skin::load(), std::move(services));
  window.FormCreate();
  window.move(kWindowLeft, kWindowTop);
  window.show();
  window.OpenClick();
  std::printf("playing\n");
  std::fflush(stdout);
  return QApplication::exec();
}

QString ratio(double value, double reference) {
  return reference > 0 ? QStringLiteral("%1 x").arg(value / reference, 0, 'f', 2) : QStringLiteral("-");
}

void printRow(const char* what, const Cost& cost, const char* referenceName, const Cost& reference,
              const char* goal) {
  std::printf("  %-24s %6.2f s (program %5.2f + X %5.2f)   %-22s %6.2f s   %-8s  goal %s%s\n", what,
              cost.total(), cost.programCpu, cost.serverCpu, referenceName, reference.total(),
              qPrintable(ratio(cost.total(), reference.total())), goal,
              cost.ok && reference.ok ? "" : "  FAILED");
}

void printFloorRow(const char* what, const Cost& cost, const Cost& bare) {
  std::printf("  %-26s %6.2f s (program %5.2f + X %5.2f)   bare libmpv %6.2f s   %-8s%s\n", what,
              cost.total(), cost.programCpu, cost.serverCpu, bare.total(),
              qPrintable(ratio(cost.total(), bare.total())), cost.ok && bare.ok ? "" : "  FAILED");
}

void comparePlaybackCost(const QString& program, int seconds) {
  if (!QFileInfo(program).isExecutable()) {
    std::printf("program CPU: skipped (no program at %s)\n", qPrintable(program));
    return;
  }
  // The media outlasts the settling time and the measured span.
  const int mediaSeconds = seconds + 10;
  const QString mp3 = writeToneMp3(mediaDir(), "long.mp3", mediaSeconds);
  const QString h264 = writeWithFfmpeg(
      mediaDir(), "clip.mp4",
      {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(mediaSeconds),
       "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(mediaSeconds), "-c:v",
       "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4"});
  if (mp3.isEmpty() || h264.isEmpty()) {
    std::printf("program CPU: skipped (ffmpeg is needed to make the media)\n");
    return;
  }
  const Cost bare = measureChild("--child-bare", mp3, seconds, false);
  const Cost plain = measureProgram(program, mp3, seconds, false);
  const Cost stars = measureProgram(program, mp3, seconds, true);
  const Cost video = measureVideoWindow(h264, seconds);
  const Cost native = measureMpvX11(h264, seconds);
  const Cost sleepLoop = measureChild("--child-sleep-loop", mp3, seconds, false);
  const Cost qtTimer = measureChild("--child-qt-timer", mp3, seconds, true);
  const Cost plainLabel = measureChild("--child-plain-label", mp3, seconds, true);
  const Cost plainStars = measureChild("--child-plain-stars", mp3, seconds, true);
  const Cost starsPastQt = measureChild("--child-stars-past-qt", mp3, seconds, true);
  std::printf("CPU over %d s of playback (user+sys; the X server's share counted), in one run:\n", seconds);
  printRow("MP3, command line", plain, "bare libmpv", bare, "<= 1.8 x");
  printRow(stars.starsMoving ? "MP3, starfield moving" : "MP3, starfield STILL", stars, "bare libmpv", bare,
           "<= 3 x (stretch 2.2 x)");
  printRow("320x240 H.264, panel", video, "mpv x11 at 160x120", native, "<= 1 x (stretch 0.7 x)");
  std::printf(
      "Peak RSS: audio %.1f MB, starfield %.1f MB, video %.1f MB (goal <= 80 MB); bare libmpv %.1f MB, "
      "mpv x11 %.1f MB\n",
      plain.peakRssMb, stars.peakRssMb, video.peakRssMb, bare.peakRssMb, native.peakRssMb);
  std::printf("Floors in the same run (no Quorvi code; what showing the position every 10 ms costs):\n");
  printFloorRow("10 ms sleep + position", sleepLoop, bare);
  printFloorRow("Qt 10 ms timer + position", qtTimer, bare);
  printFloorRow("plain Qt window, label", plainLabel, bare);
  printFloorRow("plain Qt window, stars", plainStars, bare);
  printFloorRow("stars past Qt's repaint", starsPastQt, bare);
  std::printf("Peak RSS of the floors: Qt timer %.1f MB, plain Qt window %.1f MB\n", qtTimer.peakRssMb,
              plainStars.peakRssMb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child-bare") == 0) {
    return playBare(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--child-sleep-loop") == 0) {
    return playWithSleepLoop(argv[2]);
  }
  // The floors that run a Qt application on the X server the environment names.
  const struct {
    const char* option;
    int (*play)(int, char**, const char*);
  } qtFloors[] = {{"--child-qt-timer", playWithQtTimer},
                  {"--child-plain-label", playWithPlainLabelWindow},
                  {"--child-plain-stars", playWithPlainStarWindow},
                  {"--child-stars-past-qt", playWithStarsPastQt}};
  for (const auto& floor : qtFloors) {
    if (argc == 3 && std::strcmp(argv[1], floor.option) == 0) {
      qputenv("QT_QPA_PLATFORM", "xcb");
      return floor.play(argc, argv, argv[2]);
    }
  }
  if (argc == 3 && std::strcmp(argv[1], "--child-video") == 0) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return runVideoWindow(argc, argv, QString::fromLocal8Bit(argv[2]));
  }
  if (qEnvironmentVariableIsEmpty("QUORVI_AUDIO_OUTPUT")) {
    qputenv("QUORVI_AUDIO_OUTPUT", "null");
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  int measureSeconds = kDefaultMeasureSeconds;
  QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../quorvi"));
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--measure-seconds=", 18) == 0) {
      measureSeconds = std::atoi(argv[i] + 18);
    } else if (std::strncmp(argv[i], "--program=", 10) == 0) {
      program = QString::fromLocal8Bit(argv[i] + 10);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = int(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (measureSeconds > 0) {
    comparePlaybackCost(program, measureSeconds);
  }
  return 0;
}
