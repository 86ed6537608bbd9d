// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the main window's playback:
//   1. one position-timer tick (TimerTimer: its device queries and control writes) with the real
//      libmpv backend playing a 60 s WAV; the window is never shown, so nothing is painted;
//   2. the performance goals, each beside its reference measured in the same run (absolute
//      figures vary by about 15 % between runs), on private Xvfb servers with libmpv's null audio
//      output. CPU is the program's plus its X server's over N seconds of steady playback
//      (start-up not counted), the median of P passes measured in turn: one pass of every
//      measurement, then the next, so the machine's drift falls on all alike. The groups of rows,
//      chosen with --rows (all by default):
//        audio    the built `quorvi` playing an MP3 from its command line (the counter moves every
//                 10 ms, the starfield stands still) and with the starfield running (Stop, then
//                 Play clicked in the real window), against a bare libmpv program; and the floors:
//                 a loop that sleeps to each 10 ms period and reads the position, the same with a
//                 Qt timer on the X server, and a plain Qt window that repaints a position label,
//                 or the label and a starfield frame, each tick (the frame also sent as one X
//                 image request past Qt's repaint);
//        peers    the same two rows against Audacious and Qmmp playing the same MP3 with their
//                 skinned interfaces (when installed), and the peak memory of each;
//        memory   the peak resident memory while the MP3 plays against a Qt application with
//                 libmpv playing it and no window, and that of an idle window with no file;
//        video    the window in video mode playing a 320 x 240 and a 1280 x 720 H.264 file in its
//                 panel, each against mpv's own X11 output in a window of the panel's size;
//        startup  exec to the splash drawn against a plain Qt window of the splash's size (also
//                 on screens scaled by 1.5 and 2, reported), and exec to the first sound heard
//                 with a file on the command line against mpv.
//      ("tick" names the timer-tick benchmark above for --rows.)
//      The output ends with one line per goal: name, figure, reference, goal, verdict.
//   window_bench [--benchmark_...] [--measure-seconds=N] [--passes=P] [--program=PATH]
//                [--rows=tick,audio,...]
// --measure-seconds=0 leaves the comparison out.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/application.h"
#include "bench/support/bare_player.h"
#include "bench/support/floor_players.h"
#include "bench/support/goal_report.h"
#include "bench/support/pass_medians.h"
#include "bench/support/peer_players.h"
#include "bench/support/process_cost.h"
#include "bench/support/quorvi_runs.h"
#include "bench/support/startup_timing.h"
#include "bench/support/video_window.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"
#include "tests/support/window_fixture.h"
#include "ui/skin.h"
#include "widgets/skin_label.h"

namespace {

constexpr double kTickMediaSeconds = 60;
constexpr int kDefaultMeasureSeconds = 10;
constexpr int kDefaultPasses = 3;
// The floors that show the least a window can cost that shows the position at each refresh of
// the screen, with and without the starfield.
constexpr const char* kCounterPutFloor = "--child-counter-put";
constexpr const char* kCounterAndStarsPutFloor = "--child-counter-stars-put";
const QSize kVideoSizes[] = {QSize(320, 240), QSize(1280, 720)};
constexpr int kTickWaitBoundMs = 15000;
constexpr int kIdleSeconds = 3;
// A start takes 20-50 ms and this machine's speed drifts by a third within a minute; with seven
// pairs one run's ratio ranged from 1.31 to 1.59 for the same build. Fifteen narrow it.
constexpr int kStartupPairs = 15;
// "tick" is the Google benchmark above; the others are the goal rows.
const QStringList kRowGroups = {QStringLiteral("tick"),   QStringLiteral("audio"), QStringLiteral("peers"),
                                QStringLiteral("memory"), QStringLiteral("video"), QStringLiteral("startup")};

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
  const QDeadlineTimer deadline(kTickWaitBoundMs);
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

// The media of a run, made once and played by all its passes.
class Media {
 public:
  explicit Media(int seconds) : seconds_(seconds) {}

  // The media outlast the start-up, the settling time and the measured span.
  int seconds() const { return seconds_ + 10; }

  const QString& mp3() {
    if (mp3_.isEmpty()) {
      mp3_ = writeToneMp3(mediaDir(), "long.mp3", seconds());
    }
    return mp3_;
  }
  // Empty when ffmpeg could not make it.
  const QString& h264(QSize size) {
    QString& file = h264_[{size.width(), size.height()}];
    if (file.isEmpty()) {
      const QString name = QStringLiteral("clip%1x%2.mp4").arg(size.width()).arg(size.height());
      file = writeWithFfmpeg(
          mediaDir(), name,
          {"-f", "lavfi", "-i",
           QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
               .arg(size.width())
               .arg(size.height())
               .arg(seconds()),
           "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds()), "-c:v",
           "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", "-f", "mp4"});
    }
    return file;
  }

 private:
  int seconds_;
  QString mp3_;
  std::map<std::pair<int, int>, QString> h264_;
};

// One pass of the measurements: each made once, when first asked for.
class Pass {
 public:
  Pass(const QString& program, int seconds, Media& media)
      : program_(program), seconds_(seconds), media_(media) {}

  // This benchmark's own child in `mode`, on an X server when `onServer`.
  const Cost& child(const char* mode, bool onServer) {
    return madeOnce(children_, QString::fromLatin1(mode), [&] {
      return measureOwnChild(QString::fromLatin1(mode), media_.mp3(), seconds_, onServer);
    });
  }
  const Cost& bare() { return child("--child-bare", false); }
  const ProgramCost& commandLine() {
    if (!commandLine_) {
      commandLine_ = measureProgram(program_, media_.mp3(), seconds_, false);
    }
    return *commandLine_;
  }
  const ProgramCost& starfield() {
    if (!starfield_) {
      starfield_ = measureProgram(program_, media_.mp3(), seconds_, true);
    }
    return *starfield_;
  }
  // A peer player, by the function that measures it.
  const PeerCost& peer(PeerCost (*measure)(const QString&, int)) {
    return madeOnce(peers_, measure, [&] { return measure(media_.mp3(), seconds_); });
  }
  // The window in video mode playing the H.264 file of `size` in its panel; not ok without it.
  const VideoCost& video(QSize size) {
    return madeOnce(videos_, sizeKey(size), [&] {
      const QString& file = media_.h264(size);
      return file.isEmpty() ? VideoCost{}
                            : measureVideoWindow(QStringLiteral("--child-video"), file, seconds_);
    });
  }
  // mpv's own X11 output playing the same file in a window of the panel's size.
  const Cost& mpvX11(QSize size, MpvPicture picture = MpvPicture::kStretched) {
    return madeOnce(mpvX11_, std::make_pair(sizeKey(size), picture), [&] {
      const QString& file = media_.h264(size);
      return file.isEmpty() ? Cost{} : measureMpvX11(file, kDisplayArea.size(), seconds_, picture);
    });
  }
  // The program with the H.264 file of `size` on its command line: the picture at its own size,
  // cut off by the panel.
  const ProgramCost& videoCommandLine(QSize size) {
    return madeOnce(videoCommandLines_, sizeKey(size), [&] {
      const QString& file = media_.h264(size);
      return file.isEmpty() ? ProgramCost{} : measureProgram(program_, file, seconds_, false);
    });
  }

 private:
  static std::pair<int, int> sizeKey(QSize size) { return {size.width(), size.height()}; }
  // The value `made` holds under `key`, made by `make` when first asked for.
  template <typename Map, typename Make>
  static const typename Map::mapped_type& madeOnce(Map& made, const typename Map::key_type& key, Make make) {
    const auto found = made.find(key);
    return found != made.end() ? found->second : made.emplace(key, make()).first->second;
  }

  QString program_;
  int seconds_;
  Media& media_;
  std::map<QString, Cost> children_;
  std::optional<ProgramCost> commandLine_;
  std::optional<ProgramCost> starfield_;
  std::map<PeerCost (*)(const QString&, int), PeerCost> peers_;
  std::map<std::pair<int, int>, VideoCost> videos_;
  std::map<std::pair<std::pair<int, int>, MpvPicture>, Cost> mpvX11_;
  std::map<std::pair<int, int>, ProgramCost> videoCommandLines_;
};

// A run of the comparison: several passes, each figure the median of its passes. The machine's
// load drifts over minutes, so the passes are measured in turn (measureInTurn: one pass of
// everything, then the next) and each figure's passes are spread over the whole run alike.
class Run {
 public:
  Run(const QString& program, int seconds, int passes)
      : program_(program), seconds_(seconds), media_(seconds) {
    for (int i = 0; i < passes; ++i) {
      passes_.push_back(std::make_unique<Pass>(program, seconds, media_));
    }
  }

  const QString& program() const { return program_; }
  int seconds() const { return seconds_; }
  int passes() const { return int(passes_.size()); }
  const QString& mp3() { return media_.mp3(); }
  bool hasVideo(QSize size) { return !media_.h264(size).isEmpty(); }

  // Makes in every pass, in turn, what `measure` asks of a pass.
  void measureInTurn(const std::function<void(Pass&)>& measure) {
    for (const auto& pass : passes_) {
      measure(*pass);
    }
  }

  Cost child(const char* mode, bool onServer) {
    return median<Cost>([&](Pass& p) { return p.child(mode, onServer); });
  }
  Cost bare() {
    return median<Cost>([](Pass& p) { return p.bare(); });
  }
  ProgramCost commandLine() {
    return median<ProgramCost>([](Pass& p) { return p.commandLine(); });
  }
  ProgramCost starfield() {
    return median<ProgramCost>([](Pass& p) { return p.starfield(); });
  }
  PeerCost peer(PeerCost (*measure)(const QString&, int)) {
    return median<PeerCost>([&](Pass& p) { return p.peer(measure); });
  }
  VideoCost video(QSize size) {
    return median<VideoCost>([&](Pass& p) { return p.video(size); });
  }
  Cost mpvX11(QSize size, MpvPicture picture = MpvPicture::kStretched) {
    return median<Cost>([&](Pass& p) { return p.mpvX11(size, picture); });
  }
  ProgramCost videoCommandLine(QSize size) {
    return median<ProgramCost>([&](Pass& p) { return p.videoCommandLine(size); });
  }

 private:
  template <typename Result>
  Result median(const std::function<Result(Pass&)>& of) {
    std::vector<Result> results;
    for (const auto& pass : passes_) {
      results.push_back(of(*pass));
    }
    return medianOf(results);
  }

  QString program_;
  int seconds_;
  Media media_;
  std::vector<std::unique_ptr<Pass>> passes_;
};

QString passesText(const Cost& cost) {
  QStringList totals;
  for (const double total : cost.passTotals) {
    totals << QString::number(total, 'f', 2);
  }
  return totals.join(QLatin1Char(' '));
}

// The medians, and each pass's total after them: the figure's own first, the reference's second.
void printCostRow(const char* what, const Cost& cost, const QString& referenceName, const Cost& reference) {
  std::printf("  %-28s %6.2f s (program %5.2f + X %5.2f)   %-26s %6.2f s   %-8s  [%s / %s]%s\n", what,
              cost.total(), cost.programCpu, cost.serverCpu, qPrintable(referenceName), reference.total(),
              qPrintable(ratioText(cost.total(), reference.total())), qPrintable(passesText(cost)),
              qPrintable(passesText(reference)), cost.ok && reference.ok ? "" : "  FAILED");
  std::fflush(stdout);
}

QString seconds(const Cost& cost) {
  return QStringLiteral("%1 s").arg(cost.total(), 0, 'f', 2);
}

QString megabytes(double mb) {
  return QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
}

// A CPU goal: `cost` at most `goal` times `reference`.
GoalLine cpuGoal(const QString& name, const Cost& cost, const QString& referenceName, const Cost& reference,
                 double goal, bool valid = true) {
  const bool measured = valid && cost.ok && reference.ok && reference.total() > 0;
  return {name, seconds(cost) + QStringLiteral(" = ") + ratioText(cost.total(), reference.total()),
          referenceName + QStringLiteral(" ") + seconds(reference),
          QStringLiteral("<= %1 x").arg(goal, 0, 'f', 1),
          judge(measured, cost.total() <= goal * reference.total())};
}

// A floor's total for cpuGoalOverFloor: 0 (it puts nothing out of reach) when it was not measured.
double measuredTotal(const Cost& floor) {
  return floor.ok ? floor.total() : 0;
}

// The same goal where a floor measured in the same run may put it out of reach: when the floor
// itself costs more than the goal allows, no work done better inside the window can meet it, and
// the verdict says so with the floor's ratio.
GoalLine cpuGoalOverFloor(const QString& name, const Cost& cost, const QString& referenceName,
                          const Cost& reference, double goal, const QString& floorName, double floorTotal,
                          bool valid = true) {
  GoalLine line = cpuGoal(name, cost, referenceName, reference, goal, valid);
  if (line.verdict == Verdict::NotMet && floorTotal > goal * reference.total()) {
    line.verdict = Verdict::OutOfReach;
    line.goal +=
        QStringLiteral("; ") + floorName + QStringLiteral(" ") + ratioText(floorTotal, reference.total());
  }
  return line;
}

void videoRows(Run& run, GoalReport& report) {
  std::printf("Video in the panel: CPU over %d s (program + X server), median of %d passes:\n", run.seconds(),
              run.passes());
  const QSize panel = kDisplayArea.size();
  const QString reference = QStringLiteral("mpv --vo=x11 %1x%2").arg(panel.width()).arg(panel.height());
  const Cost bare = run.bare();
  const Cost counterFloor = run.child(kCounterPutFloor, true);
  const bool counterFloorMeasured = bare.ok && counterFloor.ok;
  const double counterOverBare = counterFloor.total() - bare.total();
  for (const QSize size : kVideoSizes) {
    const QString name = QStringLiteral("%1x%2 H.264, panel").arg(size.width()).arg(size.height());
    if (!run.hasVideo(size)) {
      std::printf("  %s: FAILED (ffmpeg is needed to make the video)\n", qPrintable(name));
      report.add({name, {}, reference, QStringLiteral("<= 1.0 x"), Verdict::Failed});
      continue;
    }
    const VideoCost window = run.video(size);
    const Cost native = run.mpvX11(size);
    printCostRow(qPrintable(name), window.cost, reference, native);
    std::printf("  %-28s peak RSS %.1f MB; mpv %.1f MB%s\n", "", window.cost.peakRssMb, native.peakRssMb,
                window.pictureMoving ? "" : "; the panel's picture STILL: FAILED");
    // The window shows the position every 10 ms besides the picture: what mpv's output costs and
    // what the counter's floor costs over bare libmpv, together.
    const double withCounter = counterFloorMeasured ? native.total() + counterOverBare : 0;
    std::printf("  %-28s mpv's output + the counter floor's cost over bare libmpv: %.2f s = %s\n", "",
                withCounter, qPrintable(ratioText(withCounter, native.total())));
    report.add(cpuGoalOverFloor(QStringLiteral("video ") + name, window.cost, reference, native, 1.0,
                                QStringLiteral("mpv + counter floor"), withCounter, window.pictureMoving));
  }
  // A video from the command line shows at its own size, its top-left corner in the panel.
  const QString ownSizeReference =
      QStringLiteral("mpv x11 %1x%2 own size").arg(panel.width()).arg(panel.height());
  for (const QSize size : kVideoSizes) {
    const QString name = QStringLiteral("%1x%2 H.264, command line").arg(size.width()).arg(size.height());
    if (!run.hasVideo(size)) {
      continue;  // said above
    }
    const ProgramCost program = run.videoCommandLine(size);
    const Cost native = run.mpvX11(size, MpvPicture::kOwnSize);
    printCostRow(qPrintable(name), program.cost, ownSizeReference, native);
    const bool measured = program.cost.ok && native.ok;
    report.add({QStringLiteral("video ") + name,
                QStringLiteral("%1 = %2").arg(seconds(program.cost),
                                              ratioText(program.cost.total(), native.total())),
                ownSizeReference + QStringLiteral(" ") + seconds(native), QStringLiteral("-"),
                measured ? Verdict::ReportedOnly : Verdict::Failed});
  }
}

void audioRows(Run& run, GoalReport& report) {
  const Cost bare = run.bare();
  const ProgramCost plain = run.commandLine();
  const ProgramCost stars = run.starfield();
  const Cost sleepLoop = run.child("--child-sleep-loop", false);
  const Cost qtTimer = run.child("--child-qt-timer", true);
  const Cost plainLabel = run.child("--child-plain-label", true);
  const Cost plainStars = run.child("--child-plain-stars", true);
  const Cost starsPastQt = run.child("--child-stars-past-qt", true);
  const Cost counterPut = run.child(kCounterPutFloor, true);
  const Cost counterAndStarsPut = run.child(kCounterAndStarsPutFloor, true);
  const QString bareName = QStringLiteral("bare libmpv");
  std::printf(
      "MP3: CPU over %d s of playback (user+sys; the X server's share counted), median of %d passes:\n",
      run.seconds(), run.passes());
  printCostRow("MP3, command line", plain.cost, bareName, bare);
  printCostRow(stars.starsMoving ? "MP3, starfield moving" : "MP3, starfield STILL", stars.cost, bareName,
               bare);
  std::printf("  peak RSS: command line %.1f MB, starfield %.1f MB, bare libmpv %.1f MB\n",
              plain.cost.peakRssMb, stars.cost.peakRssMb, bare.peakRssMb);
  std::printf("Floors in the same run (not the window; what showing the position every 10 ms costs):\n");
  printCostRow("10 ms sleep + position", sleepLoop, bareName, bare);
  printCostRow("Qt 10 ms timer + position", qtTimer, bareName, bare);
  printCostRow("plain Qt window, label", plainLabel, bareName, bare);
  printCostRow("plain Qt window, stars", plainStars, bareName, bare);
  printCostRow("stars past Qt's repaint", starsPastQt, bareName, bare);
  printCostRow("counter put at each refresh", counterPut, bareName, bare);
  printCostRow("counter + stars put so", counterAndStarsPut, bareName, bare);
  std::printf("  peak RSS: Qt timer %.1f MB, plain Qt window with stars %.1f MB\n", qtTimer.peakRssMb,
              plainStars.peakRssMb);

  report.add(cpuGoalOverFloor(QStringLiteral("MP3 command line vs bare libmpv"), plain.cost, bareName, bare,
                              2.5, QStringLiteral("counter-put floor"), measuredTotal(counterPut)));
  // Beside bare libmpv, the command line's ratio against the two floors' ratios.
  const bool floorsMeasured = plain.cost.ok && bare.ok && bare.total() > 0;
  const QString plainRatio = ratioText(plain.cost.total(), bare.total()) + QStringLiteral(" bare");
  report.add(
      {QStringLiteral("MP3 command line vs Qt-timer floor"), plainRatio,
       QStringLiteral("Qt timer floor ") + ratioText(qtTimer.total(), bare.total()) + QStringLiteral(" bare"),
       QStringLiteral("at or below it"),
       judge(floorsMeasured && qtTimer.ok, plain.cost.total() <= qtTimer.total())});
  report.add({QStringLiteral("MP3 command line vs plain-label floor"), plainRatio,
              QStringLiteral("plain Qt label ") + ratioText(plainLabel.total(), bare.total()) +
                  QStringLiteral(" bare"),
              QStringLiteral("below it"),
              judge(floorsMeasured && plainLabel.ok, plain.cost.total() < plainLabel.total())});
  report.add(cpuGoalOverFloor(stars.starsMoving ? QStringLiteral("MP3 starfield vs bare libmpv")
                                                : QStringLiteral("MP3 starfield (STILL) vs bare libmpv"),
                              stars.cost, bareName, bare, 3.5, QStringLiteral("counter+stars floor"),
                              measuredTotal(counterAndStarsPut), stars.starsMoving));
}

void peerRows(Run& run, GoalReport& report) {
  const ProgramCost plain = run.commandLine();
  const ProgramCost stars = run.starfield();
  const double quorviRss = std::max(plain.cost.peakRssMb, stars.cost.peakRssMb);
  const Cost counterPut = run.child(kCounterPutFloor, true);
  const Cost counterAndStarsPut = run.child(kCounterAndStarsPutFloor, true);
  const struct {
    const char* name;
    const char* label;
    PeerCost (*measure)(const QString&, int);
    double goal;
  } peers[] = {{"Audacious", kAudaciousLabel, measureAudacious, 1.0}, {"Qmmp", kQmmpLabel, measureQmmp, 0.8}};
  std::printf(
      "Skinned peers playing the same MP3: CPU over %d s (player + its X server), median of %d passes:\n",
      run.seconds(), run.passes());
  for (const auto& peer : peers) {
    const PeerCost cost = run.peer(peer.measure);
    const QString name = QString::fromLatin1(peer.name);
    const QString goal = QStringLiteral("<= %1 x").arg(peer.goal, 0, 'f', 1);
    const QStringList goalNames = {QStringLiteral("MP3 command line vs ") + name,
                                   QStringLiteral("MP3 starfield vs ") + name,
                                   QStringLiteral("peak RSS playing vs ") + name};
    if (!cost.installed) {
      std::printf("  %s: skipped (not installed)\n", peer.label);
      for (const QString& goalName : goalNames) {
        report.add({goalName, {}, name, {}, Verdict::Skipped});
      }
      continue;
    }
    const bool played = cost.played && cost.cost.ok;
    std::printf("  %-40s %6.2f s (program %5.2f + X %5.2f)   peak RSS %.1f MB   %s%s\n", peer.label,
                cost.cost.total(), cost.cost.programCpu, cost.cost.serverCpu, cost.cost.peakRssMb,
                qPrintable(cost.playedText), played ? "" : "   FAILED: it did not play");
    printCostRow("  MP3, command line", plain.cost, name, cost.cost);
    printCostRow("  MP3, starfield", stars.cost, name, cost.cost);
    report.add(cpuGoalOverFloor(goalNames[0], plain.cost, name, cost.cost, peer.goal,
                                QStringLiteral("counter-put floor"), measuredTotal(counterPut), played));
    report.add(cpuGoalOverFloor(goalNames[1], stars.cost, name, cost.cost, peer.goal,
                                QStringLiteral("counter+stars floor"), measuredTotal(counterAndStarsPut),
                                played && stars.starsMoving));
    report.add({goalNames[2], megabytes(quorviRss),
                name + QStringLiteral(" ") + megabytes(cost.cost.peakRssMb), QStringLiteral("below it"),
                judge(played && plain.cost.ok && stars.cost.ok, quorviRss < cost.cost.peakRssMb)});
  }
}

void memoryRows(Run& run, GoalReport& report) {
  const ProgramCost plain = run.commandLine();
  const Cost floor = run.child("--child-qt-player", true);
  const Cost idle = measureIdleWindow(run.program(), kIdleSeconds);
  std::printf("Peak resident memory:\n");
  std::printf(
      "  MP3 from the command line %.1f MB; Qt application + libmpv playing it, no window %.1f MB%s\n",
      plain.cost.peakRssMb, floor.peakRssMb, plain.cost.ok && floor.ok ? "" : "  FAILED");
  std::printf("  idle window, no file, %d s after the splash: %.1f MB%s\n", kIdleSeconds, idle.peakRssMb,
              idle.ok ? "" : "  FAILED");
  constexpr double kAboveFloorMb = 2;
  constexpr double kIdleMb = 45;
  report.add({QStringLiteral("peak RSS playing vs Qt+libmpv floor"), megabytes(plain.cost.peakRssMb),
              QStringLiteral("floor ") + megabytes(floor.peakRssMb), QStringLiteral("<= floor + 2 MB"),
              judge(plain.cost.ok && floor.ok, plain.cost.peakRssMb <= floor.peakRssMb + kAboveFloorMb)});
  report.add({QStringLiteral("peak RSS idle window, no file"), megabytes(idle.peakRssMb), QStringLiteral("-"),
              QStringLiteral("<= 45 MB"), judge(idle.ok, idle.peakRssMb <= kIdleMb)});
}

void printTimes(const char* what, const std::vector<double>& times) {
  std::printf("    %-22s", what);
  for (const double ms : times) {
    std::printf(" %6.1f", ms);
  }
  std::printf("   median %.1f ms\n", medianOf(times));
}

void startupRows(Run& run, GoalReport& report) {
  const QString plainWindow =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plain_window"));
  std::printf("Start-up, %d alternating starts of each after one of each not counted (ms from exec):\n",
              kStartupPairs);
  const StartupTimes splash = timeSplashDrawn(run.program(), plainWindow, kStartupPairs);
  std::printf("  to the splash drawn (no file):%s\n",
              splash.ok ? "" : qPrintable(QStringLiteral("  FAILED: ") + splash.failure));
  printTimes("Quorvi", splash.programMs);
  printTimes("plain Qt window", splash.referenceMs);
  const double splashMs = medianOf(splash.programMs);
  const double plainMs = medianOf(splash.referenceMs);
  report.add({QStringLiteral("start-up to the splash drawn"),
              QStringLiteral("%1 ms = %2").arg(splashMs, 0, 'f', 1).arg(ratioText(splashMs, plainMs)),
              QStringLiteral("plain Qt window %1 ms").arg(plainMs, 0, 'f', 1), QStringLiteral("<= 1.5 x"),
              judge(splash.ok && plainMs > 0, splashMs <= 1.5 * plainMs)});
  // Scaled screens take the 2x pictures (resampled at 1.5) before the splash can show.
  for (const double scale : {1.5, 2.0}) {
    const StartupTimes scaled = timeSplashDrawn(run.program(), plainWindow, kStartupPairs, scale);
    std::printf("  to the splash drawn (no file), QT_SCALE_FACTOR=%g:%s\n", scale,
                scaled.ok ? "" : qPrintable(QStringLiteral("  FAILED: ") + scaled.failure));
    printTimes("Quorvi", scaled.programMs);
    printTimes("plain Qt window", scaled.referenceMs);
    const double scaledMs = medianOf(scaled.programMs);
    const double scaledPlainMs = medianOf(scaled.referenceMs);
    report.add({QStringLiteral("start-up to the splash drawn, scale %1").arg(scale),
                QStringLiteral("%1 ms = %2").arg(scaledMs, 0, 'f', 1).arg(ratioText(scaledMs, scaledPlainMs)),
                QStringLiteral("plain Qt window %1 ms").arg(scaledPlainMs, 0, 'f', 1), QStringLiteral("-"),
                scaled.ok ? Verdict::ReportedOnly : Verdict::Failed});
  }

  const StartupTimes sound = timeFirstSound(run.program(), run.mp3(), kStartupPairs);
  std::printf("  to the first sound (MP3 on the command line, PulseAudio):%s\n",
              sound.ok ? "" : qPrintable(QStringLiteral("  FAILED: ") + sound.failure));
  printTimes("Quorvi", sound.programMs);
  printTimes("mpv FILE", sound.referenceMs);
  const double soundMs = medianOf(sound.programMs);
  const double mpvMs = medianOf(sound.referenceMs);
  report.add({QStringLiteral("start-up to the first sound (file given)"),
              QStringLiteral("%1 ms = %2").arg(soundMs, 0, 'f', 1).arg(ratioText(soundMs, mpvMs)),
              QStringLiteral("mpv FILE %1 ms").arg(mpvMs, 0, 'f', 1), QStringLiteral("-"),
              sound.ok ? Verdict::ReportedOnly : Verdict::Failed});
}

void compareWithReferences(const QString& program, int seconds, int passes, const QStringList& rows) {
  if (!QFileInfo(program).isExecutable()) {
    std::printf("goals: skipped (no program at %s)\n", qPrintable(program));
    return;
  }
  Run run(program, seconds, passes);
  if (run.mp3().isEmpty()) {
    std::printf("goals: skipped (ffmpeg is needed to make the media)\n");
    return;
  }
  // What is compared is measured close together: in each pass Quorvi's audio rows and their
  // references first, the peers right after them, the floors after that.
  const bool audio = rows.contains(QStringLiteral("audio"));
  const bool peers = rows.contains(QStringLiteral("peers"));
  const bool memory = rows.contains(QStringLiteral("memory"));
  const bool video = rows.contains(QStringLiteral("video"));
  run.measureInTurn([&](Pass& pass) {
    if (audio || peers || memory) {
      pass.bare();
      pass.commandLine();
      pass.starfield();
    }
    if (peers) {
      pass.peer(measureAudacious);
      pass.peer(measureQmmp);
    }
    if (audio || peers || video) {
      // The least a counter shown at each refresh costs: what puts the goals out of reach or not.
      pass.child(kCounterPutFloor, true);
      if (audio || peers) {
        pass.child(kCounterAndStarsPutFloor, true);
      }
    }
    if (audio) {
      pass.child("--child-sleep-loop", false);
      for (const char* floor :
           {"--child-qt-timer", "--child-plain-label", "--child-plain-stars", "--child-stars-past-qt"}) {
        pass.child(floor, true);
      }
    }
    if (memory) {
      pass.child("--child-qt-player", true);
    }
    if (video) {
      pass.bare();
      for (const QSize size : kVideoSizes) {
        pass.video(size);
        pass.mpvX11(size);
      }
      for (const QSize size : kVideoSizes) {
        pass.videoCommandLine(size);
        pass.mpvX11(size, MpvPicture::kOwnSize);
      }
    }
  });
  GoalReport report;
  const struct {
    const char* name;
    void (*rows)(Run&, GoalReport&);
  } groups[] = {{"audio", audioRows},
                {"peers", peerRows},
                {"memory", memoryRows},
                {"video", videoRows},
                {"startup", startupRows}};
  for (const auto& group : groups) {
    if (rows.contains(QString::fromLatin1(group.name))) {
      group.rows(run, report);
    }
  }
  report.print();
}

// The child modes: this benchmark's own programs, measured by the parent.
std::optional<int> runChild(int argc, char** argv) {
  if (argc != 3) {
    return std::nullopt;
  }
  const char* mode = argv[1];
  if (std::strcmp(mode, "--child-bare") == 0) {
    return playBare(argv[2]);
  }
  if (std::strcmp(mode, "--child-sleep-loop") == 0) {
    return playWithSleepLoop(argv[2]);
  }
  // The floors that run a Qt application on the X server the environment names.
  const struct {
    const char* option;
    int (*play)(int, char**, const char*);
  } qtFloors[] = {{"--child-qt-player", playWithQtApplicationOnly},
                  {"--child-qt-timer", playWithQtTimer},
                  {kCounterPutFloor, playWithCounterPut},
                  {kCounterAndStarsPutFloor, playWithCounterAndStarsPut},
                  {"--child-plain-label", playWithPlainLabelWindow},
                  {"--child-plain-stars", playWithPlainStarWindow},
                  {"--child-stars-past-qt", playWithStarsPastQt}};
  for (const auto& floor : qtFloors) {
    if (std::strcmp(mode, floor.option) == 0) {
      qputenv("QT_QPA_PLATFORM", "xcb");
      return floor.play(argc, argv, argv[2]);
    }
  }
  if (std::strcmp(mode, "--child-video") == 0) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return runVideoWindow(argc, argv, QString::fromLocal8Bit(argv[2]));
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> childResult = runChild(argc, argv)) {
    return *childResult;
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
  int passes = kDefaultPasses;
  QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../quorvi"));
  QStringList rows = kRowGroups;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--measure-seconds=", 18) == 0) {
      measureSeconds = std::atoi(argv[i] + 18);
    } else if (std::strncmp(argv[i], "--passes=", 9) == 0) {
      passes = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--program=", 10) == 0) {
      program = QString::fromLocal8Bit(argv[i] + 10);
    } else if (std::strncmp(argv[i], "--rows=", 7) == 0) {
      rows = QString::fromLocal8Bit(argv[i] + 7).split(QLatin1Char(','), Qt::SkipEmptyParts);
      for (const QString& row : rows) {
        if (!kRowGroups.contains(row)) {
          std::fprintf(stderr, "window_bench: unknown row group %s (known: %s)\n", qPrintable(row),
                       qPrintable(kRowGroups.join(QLatin1Char(','))));
          return 2;
        }
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (rows.contains(QStringLiteral("tick"))) {
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (measureSeconds > 0) {
    compareWithReferences(program, measureSeconds, passes, rows);
  }
  return 0;
}
