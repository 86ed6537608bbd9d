// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI files through the real engine: the synthesizer's stream played by libmpv behind the same
// media device as every other file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <random>

#include "playback/media_device.h"
#include "playback/media_device_error.h"
#include "playback/midi_file.h"
#include "playback/mpv_backend.h"
#include "tests/support/media_files.h"
#include "tests/support/midi_writer.h"
#include "tests/support/thrown_text.h"

namespace {

constexpr int kPollBoundMs = 15000;
constexpr int kPlayMs = 300;

bool pollUntil(const std::function<bool()>& done, int boundMs = kPollBoundMs) {
  const QDeadlineTimer deadline(boundMs);
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

// Sets an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~ScopedEnvironment() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Tempo changes in the first track, the notes (longer than the tempo track) in the second:
// 960 ticks at 500000 µs, 960 at 250000, then 1000000 µs a quarter up to tick 3000 (3750 ms).
QByteArray tempoChangeSong() {
  SmfTrack tempo;
  tempo.tempo(0, 500000).tempo(960, 250000).tempo(960, 1000000).end(480);
  SmfTrack notes;
  notes.program(0, 0, kGmFlute)
      .noteOn(0, 0, kKeyA4)
      .noteOff(2000, 0, kKeyA4)
      .noteOn(0, 0, 76)
      .noteOff(1000, 0, 76)
      .end();
  return smfFile(1, 480, {tempo, notes});
}

class MidiPlayback : public ::testing::Test {
 protected:
  MidiPlayback() {
    auto real = std::make_unique<MpvBackend>();
    backend = real.get();
    device = std::make_unique<MediaDevice>(std::move(real));
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(backend->startEngine());
  }
  QString write(const QString& name, const QByteArray& bytes) {
    return writeTextFile(dir.path(), name, bytes);
  }
  void openFile(const QString& path) {
    device->setFileName(path);
    device->open();
  }

  QTemporaryDir dir;
  MpvBackend* backend = nullptr;
  std::unique_ptr<MediaDevice> device;
};

}  // namespace

// The device's length is the tempo map's, to the millisecond, for every kind of MIDI file.
TEST_F(MidiPlayback, TheLengthIsTheTempoMapsToTheMillisecond) {
  struct Case {
    const char* name;
    QByteArray bytes;
    qint32 lengthMs;
  };
  SmfTrack smpte;
  smpte.noteOn(0, 0, 60).noteOff(1234, 0, 60).end();  // 25 frames × 40 ticks: 1 ms a tick
  const Case cases[] = {
      {"tempo changes", tempoChangeSong(), 3750},
      {"RMID", rmidOf(tempoChangeSong()), 3750},
      {"SMPTE", smfFile(0, quint16((-25 << 8) | 40), {smpte}), 1234},
      {"held note", heldNoteSong(2.0), 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openFile(write(QStringLiteral("lied.mid"), c.bytes));
    EXPECT_EQ(device->length(), c.lengthMs);
    EXPECT_EQ(device->position(), 0);
  }
}

// A MIDI file is known by its content, not by its name.
TEST_F(MidiPlayback, MidiIsRecognisedByContent) {
  openFile(write(QStringLiteral("lied.bin"), heldNoteSong(1.0)));
  EXPECT_EQ(device->length(), 1000);
  EXPECT_EQ(thrownText([&] { openFile(write(QStringLiteral("kein.mid"), QByteArray(4096, 'x'))); }),
            QString::fromUtf8("Das Dateiformat wurde nicht erkannt."));
}

// A seek to the middle halts there; playing goes on from there; at the end the position is
// the length exactly.
TEST_F(MidiPlayback, SeekPlayAndTheEnd) {
  openFile(write(QStringLiteral("lied.mid"), tempoChangeSong()));
  const qint32 length = device->length();
  device->setPosition(length / 2);
  EXPECT_EQ(device->position(), length / 2);
  device->play();
  qint32 lowest = device->position();
  ASSERT_TRUE(pollUntil([&] {
    lowest = std::min(lowest, device->position());
    return device->position() > length / 2 + kPlayMs;
  }));
  // Never behind the target; past it only by what played before the first query (a few
  // milliseconds on a loaded machine).
  EXPECT_GE(lowest, length / 2) << "playing went back before the seek target";
  EXPECT_LT(lowest, length / 2 + 100) << "playing resumed elsewhere than at the seek target";
  ASSERT_TRUE(pollUntil([&] { return device->position() == length; })) << "the end was never reached";
  EXPECT_EQ(device->lastError(), 0);
}

TEST_F(MidiPlayback, AMissingSoundFontIsNamed) {
  const QString missing = dir.filePath(QStringLiteral("nirgends/klang.sf2"));
  const ScopedEnvironment soundFont("QUORVI_SOUNDFONT", missing.toUtf8());
  EXPECT_EQ(thrownText([&] { openFile(write(QStringLiteral("lied.mid"), heldNoteSong(1.0))); }),
            QStringLiteral("Die SoundFont-Datei %1 wurde nicht gefunden.").arg(missing));
  EXPECT_FALSE(device->isOpen());
}

TEST_F(MidiPlayback, ASoundFontThatIsNoneIsNamed) {
  const QString bogus = write(QStringLiteral("klang.sf2"), QByteArray(1000, 'k'));
  const ScopedEnvironment soundFont("QUORVI_SOUNDFONT", bogus.toUtf8());
  EXPECT_EQ(thrownText([&] { openFile(write(QStringLiteral("lied.mid"), heldNoteSong(1.0))); }),
            QStringLiteral("Die SoundFont-Datei %1 konnte nicht geladen werden.").arg(bogus));
}

// Damaged and hostile MIDI files through the device: each opens and plays what is valid, or
// fails with a German text; none crashes or hangs.
TEST_F(MidiPlayback, BadFilesPlayWhatIsValidOrSayWhy) {
  SmfTrack cut;
  cut.noteOn(0, 0, 60).noteOff(960, 0, 60).raw(QByteArray("\x00\x90\x3C", 3));
  SmfTrack farAway;
  for (int i = 0; i < 40; ++i) {
    farAway.noteOn(0x0FFFFFFF, 0, 60);
  }
  std::mt19937 random(11);
  QByteArray noise(50 * 1024 * 1024, '\0');
  for (char& b : noise) {
    b = char(random());
  }
  SmfTrack randomEvents;
  randomEvents.raw(noise);
  const QByteArray noTracks = smfFile(1, 480, {}).left(14);
  constexpr qint32 kOpens = -1;  // no text: the file opens

  struct Case {
    const char* name;
    QByteArray bytes;
    const char* text;
    qint32 lengthMs;
  };
  const Case cases[] = {
      {"header cut short", QByteArray("MThd\0\0\0\x06\0", 9), "Die MIDI-Datei ist beschädigt.", 0},
      {"zero tracks", noTracks, "Die MIDI-Datei enthält keine Spur.", 0},
      {"division 0", smfFile(0, 0, {cut}), "Die MIDI-Datei gibt keine gültige Zeitbasis an.", 0},
      {"running status at the start", smfFile(0, 480, {SmfTrack().raw(QByteArray("\x00\x3C\x40", 3))}),
       nullptr, 0},
      {"track cut in a message", smfFile(0, 480, {cut}), nullptr, 1000},
      {"delta times past 24.8 days", smfFile(0, 1, {farAway}), nullptr, 2147483647},
      {"50 MB of random events", smfFile(0, 480, {randomEvents}), nullptr, kOpens},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = thrownText([&] { openFile(write(QStringLiteral("lied.mid"), c.bytes)); });
    if (c.text != nullptr) {
      EXPECT_EQ(text, QString::fromUtf8(c.text));
      EXPECT_FALSE(device->isOpen());
      continue;
    }
    ASSERT_TRUE(text.isEmpty()) << text.toStdString();
    if (c.lengthMs != kOpens) {
      EXPECT_EQ(device->length(), c.lengthMs);
    }
    // It plays: from near its end to its end.
    const qint32 length = device->length();
    device->setPosition(std::max(length - kPlayMs, 0));
    device->play();
    EXPECT_TRUE(pollUntil([&] { return device->position() == length; })) << "at " << device->position();
  }
}

TEST_F(MidiPlayback, AFileOverTheSizeCapIsRefused) {
  QFile file(dir.filePath(QStringLiteral("riesig.mid")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(heldNoteSong(1.0));
  ASSERT_TRUE(file.resize(kMaxMidiFileBytes + 1));
  file.close();
  EXPECT_EQ(thrownText([&] { openFile(file.fileName()); }), QString::fromUtf8("Die MIDI-Datei ist zu groß."));
}
