// SPDX-License-Identifier: GPL-3.0-or-later
// What the user hears: the real window with the real engine playing to a private PulseAudio
// server, whose null sink the test records and measures.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "playback/mpv_backend.h"
#include "tests/support/cpu_share.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"
#include "tests/support/pulse_server.h"
#include "tests/support/real_playback_window.h"
#include "tests/support/sink_recorder.h"
#include "tests/support/sound_analysis.h"
#include "widgets/bitmap_slider.h"
#include "widgets/picture_button.h"
#include "widgets/skin_label.h"

namespace {

constexpr double kToneAmplitude = 0.3;  // the generated files' peak level
constexpr double kSilence = 0.002;      // RMS below this counts as silence (-54 dBFS)
constexpr double kWindowSeconds = 0.005;
// A test begins once a busy thread gets this share of a CPU, waiting for it at most this long.
constexpr double kCpuShare = 0.6;
constexpr int kCpuWaitBoundMs = 60000;

class HeardOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // What is heard is timed against the clock: a machine whose host has taken the CPU away
    // plays nothing in time, whatever the player does.
    const std::optional<int> waited = waitForTheCpu(kCpuShare, 200, kCpuWaitBoundMs);
    if (!waited) {
      std::printf("a busy thread got less than %.0f %% of a CPU for %d s; the test runs all the same\n",
                  100 * kCpuShare, kCpuWaitBoundMs / 1000);
    } else if (*waited > 0) {
      std::printf("waited %d ms for a busy thread to get %.0f %% of a CPU\n", *waited, 100 * kCpuShare);
    }
    server = std::make_unique<PulseServer>();
    ASSERT_TRUE(server->running()) << server->startError().toStdString();
    server->useInThisProcess();
    qputenv("QUORVI_AUDIO_OUTPUT", "pulse");
    recorder = std::make_unique<SinkRecorder>(*server);
    ASSERT_TRUE(recorder->start()) << "nothing came from the sink's monitor";
    player = std::make_unique<RealPlaybackWindow>();
  }

  void TearDown() override {
    player.reset();
    recorder.reset();
    server.reset();
    qputenv("QUORVI_AUDIO_OUTPUT", "null");
  }

  TMainFenster& w() { return player->w(); }
  // Runs the event loop while recording.
  bool runUntil(const std::function<bool()>& done, int boundMs = 10000) {
    return ::runUntil(done, boundMs, [this] { recorder->poll(); });
  }
  void runFor(int ms) {
    ::runFor(ms, [this] { recorder->poll(); });
  }
  void open(const QString& file) {
    player->openViaDialog(file);
    ASSERT_TRUE(player->errors->messages.isEmpty()) << player->errorLines();
  }
  qint64 samplesOf(double seconds) const { return qint64(seconds * recorder->sampleRate()); }
  // `measure` of the newest `seconds` heard, once the level has settled after a change made at
  // `changed`: the two newest stretches of that length, both heard after it, measure within
  // 0.2 dB of each other, or both are silence. What the output had buffered still plays at the
  // old level for as long as the sound server's latency, which grows when the machine is busy;
  // a level that never settles is measured as it stands after the bound. A stretch is measured
  // in its 20 ms blocks that are not digital silence (the median of them): a busy machine's
  // output has gaps (two CI runs heard levels up to 2.7 dB low and once a whole stretch silent),
  // which a gain does not make.
  double settledLevel(double changed, double seconds, const std::function<double(qint64, qint64)>& measure) {
    const qint64 count = samplesOf(seconds);
    const qint64 block = samplesOf(kSoundingBlockSeconds);
    const auto sounding = [&](qint64 from) {
      return medianOverSoundingBlocks(recorder->samples(), from, count, recorder->sampleRate(), measure);
    };
    double newest = 0;
    qint64 measuredTo = 0;
    runUntil(
        [&] {
          // Measured again once a block more has come; until then the answer is the same.
          const qint64 end = qint64(recorder->samples().size());
          if (end - 2 * count < recorder->sampleAt(changed) || end - measuredTo < block) {
            return false;
          }
          measuredTo = end;
          const double before = sounding(end - 2 * count);
          newest = sounding(end - count);
          return (newest == 0 && before == 0) || std::abs(decibels(newest / before)) < 0.2;
        },
        3000);
    return newest;
  }
  bool soundAt(qint64 sample) const {
    return rmsOf(recorder->samples(), sample, samplesOf(kWindowSeconds)) > kSilence;
  }
  // The first sample at or after `time` in a stretch of sound, or -1.
  qint64 firstSoundAfter(double time) const {
    const qint64 window = samplesOf(kWindowSeconds);
    for (qint64 i = recorder->sampleAt(time); i + window <= qint64(recorder->samples().size()); i += window) {
      if (soundAt(i)) {
        return i;
      }
    }
    return -1;
  }
  // The frequency of the first `seconds` of sound heard after `time`, among `candidates`.
  double firstFrequencyAfter(double time, std::initializer_list<double> candidates, double seconds = 0.02) {
    const qint64 start = firstSoundAfter(time);
    if (start < 0) {
      return 0;
    }
    return strongestOf(recorder->samples(), start, samplesOf(seconds), recorder->sampleRate(), candidates);
  }

  QTemporaryDir dir;
  std::unique_ptr<PulseServer> server;
  std::unique_ptr<SinkRecorder> recorder;
  std::unique_ptr<RealPlaybackWindow> player;
};

// One frequency per second of the seek test file.
constexpr double kSecondTones[] = {300, 500, 700, 900, 1100, 1300};

QString writeSecondsFile(const QString& dir) {
  std::vector<ToneSegment> segments;
  for (const double f : kSecondTones) {
    segments.push_back({f, 1.0});
  }
  return writeToneSequenceWav(dir, QStringLiteral("sekunden.wav"), segments);
}

}  // namespace

// The volume slider sets the output level linearly in amplitude: v × 512 / 65535 of the
// source, so 64 ("Volume: 50%") is -6 dB and 1 is -42 dB; 0 is silence.
TEST_F(HeardOutput, TheVolumeSliderSetsTheHeardLevel) {
  constexpr double kTone = 1000;
  open(writeToneSequenceWav(dir.path(), QStringLiteral("ton.wav"), {{kTone, 20.0, kToneAmplitude}}));
  for (const int v : {127, 64, 16, 1, 0}) {
    w().Slider2->setPosition(v);
    player->run([&] { w().Slider2Changed(); });
    const double changed = monotonicSeconds();
    const double expected = kToneAmplitude * v * 512 / 65535.0;
    if (v == 0) {
      const double rms = settledLevel(
          changed, 0.25, [&](qint64 from, qint64 n) { return rmsOf(recorder->samples(), from, n); });
      EXPECT_LT(rms, 1e-4) << "slider at 0 must be silent";
      std::printf("slider %3d: silence (RMS %.2g)\n", v, rms);
    } else {
      const double heard = settledLevel(changed, 0.25, [&](qint64 from, qint64 n) {
        return toneAmplitude(recorder->samples(), from, n, kTone, recorder->sampleRate());
      });
      const double db = decibels(heard / kToneAmplitude);
      std::printf("slider %3d: heard %.2f dB, level %.2f dB\n", v, db, decibels(expected / kToneAmplitude));
      EXPECT_NEAR(db, decibels(expected / kToneAmplitude), 0.5) << "slider at " << v;
    }
  }
}

// Every sample of the file is heard, its last 100 ms (a marker tone) included, before the
// window shows the stopped state.
TEST_F(HeardOutput, TheEndIsHeardBeforeTheWindowStops) {
  constexpr double kMarker = 1500;
  open(writeToneSequenceWav(dir.path(), QStringLiteral("ende.wav"), {{440, 1.4}, {kMarker, 0.1}}));
  double stopped = 0;
  ASSERT_TRUE(runUntil([&] { return !w().Play->isHidden(); })) << "the end was never noticed";
  stopped = monotonicSeconds();
  runFor(300);

  const qint64 window = samplesOf(kWindowSeconds);
  qint64 markerFrom = -1;
  qint64 markerTo = -1;
  for (qint64 i = 0; i + window <= qint64(recorder->samples().size()); i += window) {
    if (toneAmplitude(recorder->samples(), i, window, kMarker, recorder->sampleRate()) > kToneAmplitude / 2) {
      markerFrom = markerFrom < 0 ? i : markerFrom;
      markerTo = i + window;
    }
  }
  ASSERT_GE(markerFrom, 0) << "the marker at the end was never heard";
  EXPECT_GE(markerTo - markerFrom, samplesOf(0.09)) << "the marker was cut short";
  const double gap = stopped - recorder->timeOfSample(markerTo);
  std::printf("last sample heard -> stopped pictures: %+.1f ms\n", gap * 1000);
  // The recorder stamps a sample when it arrives, up to its capture latency after it played.
  EXPECT_GT(gap, -0.02) << "the window stopped before the end was heard";
  EXPECT_LT(gap, 0.3) << "the window noticed the end late";
  EXPECT_EQ(w().Player.position(), w().Player.length());
}

// Pause silences the output at once; resume goes on from the paused place.
TEST_F(HeardOutput, PauseSilencesAndResumeGoesOnFromThePausedPlace) {
  open(writeSecondsFile(dir.path()));
  // Pause in the middle of a second, so the resumed sound has that second's tone.
  ASSERT_TRUE(runUntil([&] {
    const qint32 p = w().Player.position();
    return p > 1300 && p % 1000 > 300 && p % 1000 < 700;
  }));
  const double paused = monotonicSeconds();
  player->run([&] { w().PauseClick(); });
  const qint32 pausedAt = w().Player.position();
  runFor(400);
  const double resumed = monotonicSeconds();
  player->run([&] { w().Pause_onClick(); });
  runFor(300);

  // Silence came within 50 ms of the click and lasted until the resume.
  const qint64 window = samplesOf(kWindowSeconds);
  qint64 silentFrom = recorder->sampleAt(paused);
  while (soundAt(silentFrom) && silentFrom < recorder->sampleAt(resumed)) {
    silentFrom += window;
  }
  const double silentAfter = recorder->timeOfSample(silentFrom) - paused;
  std::printf("pause click -> silence: %.1f ms\n", silentAfter * 1000);
  EXPECT_LT(rmsOf(recorder->samples(), silentFrom, samplesOf(0.3)), kSilence) << "sound during the pause";
  EXPECT_LT(silentAfter, 0.05);
  EXPECT_EQ(firstFrequencyAfter(resumed, {300, 500, 700, 900, 1100, 1300}), kSecondTones[pausedAt / 1000]);
}

// After a seek, the first sound heard is the target's: slider drags in each state, and skips
// across a second's boundary.
TEST_F(HeardOutput, SeeksPlayFromTheirTarget) {
  open(writeSecondsFile(dir.path()));
  ASSERT_TRUE(runUntil([&] { return w().Player.position() > 300; }));
  const auto slide = [&](qint32 to) {
    w().Slider1->setPosition(to);
    player->run([&] { w().Slider1Changed(); });
  };
  const auto resume = [&] { player->run([&] { w().Pause_onClick(); }); };
  const auto pause = [&] { player->run([&] { w().PauseClick(); }); };
  const auto stop = [&] { player->run([&] { w().StopClick(); }); };
  const auto back = [&] { player->run([&] { w().ZuruckMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); }); };
  const auto forward = [&] {
    player->run([&] { w().WeiterMouseDown(Qt::LeftButton, Qt::NoModifier, 0, 0); });
  };

  struct Case {
    const char* name;
    std::function<void()> before;  // brings the window into the state
    std::function<void()> seek;
    bool resumes;  // the seek halts; Pause_on plays from there
    double tone;
  };
  const Case cases[] = {
      {"slider while playing", [] {}, [&] { slide(3500); }, false, 900},
      {"slider while paused", pause, [&] { slide(1500); }, true, 500},
      {"slider while stopped", stop, [&] { slide(4200); }, true, 1100},
      {"Zuruck across a second",
       [&] {
         pause();
         slide(2050);
       },
       back, true, 500},
      {"Weiter across a second",
       [&] {
         pause();
         slide(2950);
       },
       forward, true, 900},
  };
  for (const Case& c : cases) {
    c.before();
    runFor(300);
    double start = monotonicSeconds();
    c.seek();
    if (c.resumes) {
      runFor(300);
      start = monotonicSeconds();
      resume();
    }
    runFor(300);
    EXPECT_TRUE(player->errors->messages.isEmpty()) << c.name << ": " << player->errorLines();
    // While playing, what the output had queued may reach the sink during the seek itself.
    const double heardFrom = c.resumes ? start : start + 0.03;
    EXPECT_EQ(firstFrequencyAfter(heardFrom, {300, 500, 700, 900, 1100, 1300}), c.tone) << c.name;
  }
}

// The sound server goes away while a file plays: the window stays usable, and the next open
// either plays or says once, in German, why not.
// The sound server ends while a file plays: the window halts as paused where the sound stopped
// (not as at the end of the media, which would report a failure as success), says why once,
// and when a server is back, the resume plays on from the kept place.
TEST_F(HeardOutput, ASoundServerThatGoesAwayHaltsThePlayerUntilItIsBack) {
  const QString file = writeSecondsFile(dir.path());
  open(file);
  ASSERT_TRUE(runUntil([&] {
    const qint32 p = w().Player.position();
    return p > 1300 && p % 1000 > 300 && p % 1000 < 600;
  }));
  const qint32 killedAt = w().Player.position();
  recorder->stop();
  server->kill();
  ASSERT_TRUE(runUntil([&] { return !w().Pause_on->isHidden(); }, 5000))
      << "the window went on looking as if it played";
  runFor(500);
  const qint32 keptAt = w().Player.position();
  std::printf("server killed at %d ms; the window halted at %d ms\n", killedAt, keptAt);
  EXPECT_TRUE(w().Pause->isHidden());
  EXPECT_FALSE(w().Timer->isActive());
  EXPECT_NEAR(keptAt, killedAt, 400);
  EXPECT_EQ(player->errors->messages,
            QStringList{
                QString::fromUtf8("Die Audioausgabe wurde unterbrochen; die Wiedergabe wurde angehalten.")});

  // Resumed while no server answers: the same text, and the window stays halted there.
  player->errors->messages.clear();
  player->run([&] { w().Pause_onClick(); });
  EXPECT_EQ(player->errors->messages.size(), 1) << player->errorLines();
  EXPECT_FALSE(w().Pause_on->isHidden());
  EXPECT_EQ(w().Player.position(), keptAt);

  // A server again: the resume is heard from the kept place.
  player->errors->messages.clear();
  server = std::make_unique<PulseServer>();
  ASSERT_TRUE(server->running()) << server->startError().toStdString();
  server->useInThisProcess();
  recorder = std::make_unique<SinkRecorder>(*server);
  ASSERT_TRUE(recorder->start());
  const double resumed = monotonicSeconds();
  player->run([&] { w().Pause_onClick(); });
  runFor(400);
  EXPECT_TRUE(player->errors->messages.isEmpty()) << player->errorLines();
  EXPECT_FALSE(w().Pause->isHidden());
  EXPECT_GT(w().Player.position(), keptAt);
  EXPECT_EQ(firstFrequencyAfter(resumed, {300, 500, 700, 900, 1100, 1300}), kSecondTones[keptAt / 1000]);
}

namespace {

// One ocarina note a second (nearly a sine), the keys in turn, for half a minute: long enough
// that a seek lands beyond what libmpv has read ahead.
constexpr int kSecondKeys[] = {kKeyA4, 72, 76, 79, 84};
constexpr int kMidiSeconds = 30;

QString writeMidiSecondsFile(const QString& dir) {
  constexpr quint32 kTicksPerSecond = 960;  // 480 a quarter at 120 beats a minute
  SmfTrack t;
  t.program(0, 0, kGmOcarina);
  for (int second = 0; second < kMidiSeconds; ++second) {
    const int key = kSecondKeys[second % std::size(kSecondKeys)];
    t.noteOn(0, 0, key).noteOff(kTicksPerSecond, 0, key);
  }
  t.end();
  return writeTextFile(dir, QStringLiteral("sekunden.mid"), smfFile(0, 480, {t}));
}

}  // namespace

// A MIDI note is heard at its pitch: the recording has its fundamental, far above the
// neighbouring semitones.
TEST_F(HeardOutput, AMidiNoteIsHeard) {
  open(writeTextFile(dir.path(), QStringLiteral("note.mid"), heldNoteSong(3.0, kGmOcarina, kKeyA4)));
  const double started = monotonicSeconds();
  runFor(1500);
  const qint64 from = recorder->sampleAt(started + 0.8);
  const auto amplitudeAt = [&](double f) {
    return toneAmplitude(recorder->samples(), from, samplesOf(0.4), f, recorder->sampleRate());
  };
  const double note = amplitudeAt(frequencyOfKey(kKeyA4));
  std::printf("A4 on the ocarina: %.4f at 440 Hz, %.4f / %.4f a semitone below / above\n", note,
              amplitudeAt(frequencyOfKey(kKeyA4 - 1)), amplitudeAt(frequencyOfKey(kKeyA4 + 1)));
  EXPECT_GT(note, 0.01) << "the note is not heard";
  for (const int neighbour : {kKeyA4 - 2, kKeyA4 - 1, kKeyA4 + 1, kKeyA4 + 2}) {
    EXPECT_GT(note, 10 * amplitudeAt(frequencyOfKey(neighbour))) << "key " << neighbour;
  }
}

// The volume slider's law holds for MIDI: the same levels as for a WAV file.
TEST_F(HeardOutput, TheVolumeSliderSetsTheHeardLevelOfMidi) {
  open(writeTextFile(dir.path(), QStringLiteral("note.mid"), heldNoteSong(15.0, kGmOcarina, kKeyA4)));
  runFor(500);  // past the note's attack
  double full = 0;
  for (const int v : {127, 64, 16}) {
    w().Slider2->setPosition(v);
    player->run([&] { w().Slider2Changed(); });
    const double changed = monotonicSeconds();
    const double heard = settledLevel(
        changed, 0.4, [&](qint64 from, qint64 n) { return rmsOf(recorder->samples(), from, n); });
    full = v == 127 ? heard : full;
    const double db = decibels(heard / full);
    const double expected = decibels(v / 127.0);
    std::printf("MIDI, slider %3d: heard %.2f dB, law %.2f dB\n", v, db, expected);
    EXPECT_NEAR(db, expected, 0.5) << "slider at " << v;
  }
}

// After a seek in a MIDI file the song goes on from the target: the note held across it is
// not struck again, and the next note comes when playing reaches it, at its pitch. (Seeks into
// the second that libmpv has already read ahead are played from what it read.)
TEST_F(HeardOutput, AMidiSeekPlaysFromItsTarget) {
  open(writeMidiSecondsFile(dir.path()));
  ASSERT_TRUE(runUntil([&] { return w().Player.position() > 300; }));
  player->run([&] { w().PauseClick(); });
  for (const qint32 target : {12500, 5200, 20700}) {
    w().Slider1->setPosition(target);
    player->run([&] { w().Slider1Changed(); });
    runFor(300);
    const double resumed = monotonicSeconds();
    player->run([&] { w().Pause_onClick(); });
    runFor(1200);
    player->run([&] { w().PauseClick(); });
    const int next = (target / 1000 + 1) % int(std::size(kSecondKeys));
    const double silence = recorder->timeOfSample(firstSoundAfter(resumed)) - resumed;
    const double untilNext = (1000 - target % 1000) / 1000.0;
    std::printf("MIDI seek to %d ms: first sound %.0f ms after resuming (the next note is %.0f ms away)\n",
                target, silence * 1000, untilNext * 1000);
    // Within 150 ms: a moment of a busy machine delays the resumed output or the test's reading
    // of what was heard by up to about 100 ms; a seek that missed its place, or a held note
    // struck again, is off by 200 ms or more here.
    EXPECT_NEAR(silence, untilNext, 0.15) << "seek to " << target;
    EXPECT_DOUBLE_EQ(firstFrequencyAfter(resumed,
                                         {frequencyOfKey(72), frequencyOfKey(76), frequencyOfKey(79),
                                          frequencyOfKey(84), frequencyOfKey(kKeyA4)},
                                         0.05),
                     frequencyOfKey(kSecondKeys[next]))
        << "seek to " << target;
  }
}

// A seek into the last milliseconds of a file, halted (stopped, the slider moved, then Pause_on)
// or while playing (the slider dragged): the window shows the stopped pictures right after the
// last sample, no box appears, and the next Play plays the file from its start. What is left of
// the sound is heard where it is long enough for the sound server to play it (10 ms and more;
// the MP3's last 45 ms are the encoder's padding, silent).
TEST_F(HeardOutput, ASeekIntoTheLastMillisecondsPlaysTheRestAndEnds) {
  struct File {
    const char* name;
    QString path;
    bool soundToTheEnd;
  };
  const File files[] = {
      {"WAV", writeToneSequenceWav(dir.path(), QStringLiteral("ende.wav"), {{440, 1.0, kToneAmplitude}}),
       true},
      {"MP3", writeToneMp3(dir.path(), QStringLiteral("ende.mp3"), 1.0), false},
      {"MIDI", writeTextFile(dir.path(), QStringLiteral("ende.mid"), heldNoteSong(1.0, kGmOcarina, kKeyA4)),
       true},
  };
  constexpr qint32 kAudibleRestMs = 10;
  const auto slide = [&](qint32 to) {
    w().Slider1->setPosition(to);
    player->run([&] { w().Slider1Changed(); });
  };
  const auto stopped = [&] { return !w().Play->isHidden(); };
  std::printf("%-5s %-8s %5s  %s\n", "file", "seek", "left", "last sample heard -> stopped pictures");
  for (const File& file : files) {
    ASSERT_FALSE(file.path.isEmpty()) << file.name;
    open(file.path);
    const qint32 length = w().Player.length();
    for (const bool whilePlaying : {false, true}) {
      for (const qint32 left : {1, 3, 5, 10, 20}) {
        const char* how = whilePlaying ? "dragged" : "halted";
        SCOPED_TRACE(std::string(file.name) + ", " + how + ", " + std::to_string(left) +
                     " ms before the end");
        if (whilePlaying) {
          // Playing from the start, then dragged to the place.
          if (stopped()) {
            player->run([&] { w().PlayClick(); });
          }
          ASSERT_TRUE(runUntil([&] { return w().Player.position() > 100; }, 3000));
        } else {
          if (!stopped()) {
            player->run([&] { w().StopClick(); });
          }
          runFor(150);
        }
        const double from = monotonicSeconds();
        slide(length - left);
        if (!whilePlaying) {
          player->run([&] { w().Pause_onClick(); });
        }
        ASSERT_TRUE(runUntil(stopped, 3000)) << "the window never stopped";
        const double stoppedAt = monotonicSeconds();
        runFor(200);
        EXPECT_TRUE(player->errors->messages.isEmpty()) << player->errorLines();
        player->errors->messages.clear();
        EXPECT_EQ(w().Player.position(), length);
        // The last sample heard after the seek (the seek empties the output, so nothing from
        // before it plays on).
        const std::vector<float>& heard = recorder->samples();
        qint64 last = -1;
        for (qint64 i = recorder->sampleAt(from); i < qint64(heard.size()); ++i) {
          if (std::fabs(heard[size_t(i)]) > 0.01) {
            last = i;
          }
        }
        if (last < 0 || !file.soundToTheEnd) {
          // Without sound at the end, what is heard after the seek is what the output played
          // before it stopped for the seek: no measure of the end.
          std::printf("%-5s %-8s %3d ms  %s\n", file.name, how, left, last < 0 ? "nothing heard" : "-");
          EXPECT_FALSE(last < 0 && file.soundToTheEnd && left >= kAudibleRestMs) << "the rest was not heard";
          continue;
        }
        const double gap = stoppedAt - recorder->timeOfSample(last);
        std::printf("%-5s %-8s %3d ms  %+.1f ms\n", file.name, how, left, gap * 1000);
        EXPECT_GT(gap, -0.02) << "the window stopped before the rest was heard";
        // Typically 60-100 ms (the output's latency); a busy moment adds to it.
        EXPECT_LT(gap, 0.25) << "the window stopped late";
      }
    }
    // The next Play plays the file from its start.
    player->run([&] { w().PlayClick(); });
    const double replay = monotonicSeconds();
    EXPECT_TRUE(runUntil([&] { return w().Player.position() > 200; }, 3000));
    EXPECT_LT(w().Player.position(), 900);
    EXPECT_GE(firstSoundAfter(replay), 0) << file.name;
    player->run([&] { w().StopClick(); });
  }
}
