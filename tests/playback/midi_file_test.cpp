// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI file reader: lengths and event times from the tempo map, and bad input.
#include "playback/midi_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <random>

#include "tests/support/midi_writer.h"

namespace {

constexpr quint16 kDivision = 480;

// The tempo map as the test computes it: exact integer sums of ticks × µs per quarter, in
// stretches that start at each tempo change.
struct Tempo {
  quint64 tick;
  quint64 micros;  // per quarter note
};
qint64 msAt(quint64 tick, quint16 division, std::vector<Tempo> changes) {
  changes.insert(changes.begin(), {0, 500000});
  quint64 sum = 0;  // µs × division
  for (size_t i = 0; i < changes.size() && changes[i].tick < tick; ++i) {
    const quint64 to = i + 1 < changes.size() ? std::min(changes[i + 1].tick, tick) : tick;
    sum += (to - changes[i].tick) * changes[i].micros;
  }
  // ms = sum / division / 1000, rounded half up.
  return qint64((sum + quint64(division) * 500) / (quint64(division) * 1000));
}

// Parses from an allocation of exactly the file's size, so that a read past its end trips the
// sanitizer build (a QByteArray has a terminating zero and spare room behind its data).
MidiParseResult parseExact(const QByteArray& bytes) {
  std::unique_ptr<char[]> copy(new char[size_t(std::max<qsizetype>(bytes.size(), 1))]);
  std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
  return parseMidi(QByteArray::fromRawData(copy.get(), bytes.size()));
}

QByteArray header(int format, int tracks, quint16 division, quint32 length = 6) {
  QByteArray out("MThd");
  out += char(length >> 24);
  out += char(length >> 16);
  out += char(length >> 8);
  out += char(length);
  out += char(format >> 8);
  out += char(format);
  out += char(tracks >> 8);
  out += char(tracks);
  out += char(division >> 8);
  out += char(division);
  return out;
}

QByteArray trackChunk(const QByteArray& body, quint32 declared) {
  QByteArray out("MTrk");
  out += char(declared >> 24);
  out += char(declared >> 16);
  out += char(declared >> 8);
  out += char(declared);
  return out + body;
}

// One note of a second and a half at 120 beats a minute.
SmfTrack noteTrack() {
  SmfTrack t;
  t.program(0, 0, kGmFlute).noteOn(0, 0, 60).noteOff(1440, 0, 60).end();
  return t;
}

}  // namespace

// The length is the time of the last event of any track, through every tempo change.
TEST(MidiFile, TheLengthFollowsTheTempoMap) {
  SmfTrack tempo;
  tempo.tempo(0, 500000).tempo(960, 250000).tempo(960, 1000000).end(480);
  SmfTrack longer;
  longer.noteOn(0, 1, 60).noteOff(3000, 1, 60).end();
  // A tempo change in a later track, odd numbers that do not divide evenly.
  SmfTrack odd0;
  odd0.tempo(0, 333333).noteOn(0, 0, 60).noteOff(1000, 0, 60).end(1);
  SmfTrack odd1;
  odd1.tempo(7, 654321).end(0);
  SmfTrack tempoZero;
  tempoZero.tempo(0, 0).noteOn(0, 0, 60).noteOff(1920, 0, 60).end();
  SmfTrack textLast;
  textLast.noteOn(0, 0, 60).noteOff(480, 0, 60).text(2400, "Ende").end();
  SmfTrack smpte;
  smpte.noteOn(0, 0, 60).noteOff(1234, 0, 60).end();
  SmfTrack dropFrame;
  dropFrame.noteOn(0, 0, 60).end(3600);
  SmfTrack pattern2;
  pattern2.noteOn(0, 0, 60).noteOff(4800, 0, 60).end();

  struct Case {
    const char* name;
    QByteArray bytes;
    qint64 lengthMs;
  };
  const Case cases[] = {
      {"type 0 at the default tempo", smfFile(0, kDivision, {noteTrack()}), msAt(1440, kDivision, {})},
      {"type 1, tempo track shorter than the notes", smfFile(1, kDivision, {tempo, longer}),
       msAt(3000, kDivision, {{0, 500000}, {960, 250000}, {1920, 1000000}})},
      {"tempo change in a later track", smfFile(1, 96, {odd0, odd1}),
       msAt(1001, 96, {{0, 333333}, {7, 654321}})},
      {"a tempo of 0 is ignored", smfFile(0, kDivision, {tempoZero}), msAt(1920, kDivision, {})},
      {"a meta event counts", smfFile(0, kDivision, {textLast}), msAt(2880, kDivision, {})},
      {"SMPTE 25 frames of 40 ticks", smfFile(0, quint16((-25 << 8) | 40), {smpte}), 1234},
      {"SMPTE 29.97 frames of 4 ticks", smfFile(0, quint16((-29 << 8) | 4), {dropFrame}), 30030},
      {"type 2 plays its first pattern", smfFile(2, kDivision, {noteTrack(), pattern2}),
       msAt(1440, kDivision, {})},
      {"RMID", rmidOf(smfFile(1, kDivision, {tempo, longer})),
       msAt(3000, kDivision, {{0, 500000}, {960, 250000}, {1920, 1000000}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MidiParseResult result = parseExact(c.bytes);
    ASSERT_EQ(result.error, MidiError::None);
    EXPECT_EQ(result.song.lengthMs, c.lengthMs);
    EXPECT_EQ(result.song.frameCount, midiFrameOfMs(c.lengthMs));
  }
}

// Messages of all tracks in one list, in time order, each at its frame through the tempo map.
TEST(MidiFile, EventsOfAllTracksSoundAtTheirFrames) {
  SmfTrack tempo;
  tempo.tempo(0, 500000).tempo(480, 1000000).end();
  SmfTrack a;
  a.noteOn(240, 0, 60).noteOff(480, 0, 60).end();  // ticks 240, 720
  SmfTrack b;
  b.program(0, 1, 5).noteOn(480, 1, 64).noteOff(480, 1, 64).end();  // ticks 0, 480, 960
  const MidiParseResult result = parseExact(smfFile(1, kDivision, {tempo, a, b}));
  ASSERT_EQ(result.error, MidiError::None);
  const auto frameAt = [](qint64 micros) { return quint64(std::llround(micros * 0.0441)); };
  struct Expected {
    quint64 frame;
    quint8 status;
  };
  const Expected expected[] = {
      {frameAt(0), 0xC1},        // program, tick 0
      {frameAt(250000), 0x90},   // tick 240 at 500000
      {frameAt(500000), 0x91},   // tick 480
      {frameAt(1000000), 0x80},  // tick 720 at 1000000 from tick 480
      {frameAt(1500000), 0x81},  // tick 960
  };
  ASSERT_EQ(result.song.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(result.song.events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(result.song.events[i].status, expected[i].status) << i;
  }
}

// Damaged and hostile files: each reads what is valid or names what is wrong.
TEST(MidiFile, BadInputReadsWhatIsValidOrFails) {
  const QByteArray valid = smfFile(0, kDivision, {noteTrack()});
  SmfTrack farAway;
  for (int i = 0; i < 40; ++i) {
    farAway.noteOn(0x0FFFFFFF, 0, 60);  // 40 × 2^28 ticks at 1 tick a quarter: 62 days
  }
  SmfTrack runningStatus;
  runningStatus.raw(QByteArray("\x00\x90\x3C\x40\x60\x3E\x40", 7)).end();  // two notes, one status byte
  SmfTrack cutMidMessage;
  cutMidMessage.noteOn(0, 0, 60).noteOff(960, 0, 60).raw(QByteArray("\x00\x90\x3C", 3));
  SmfTrack longMeta;
  longMeta.noteOn(0, 0, 60).noteOff(960, 0, 60).raw(QByteArray("\x00\xFF\x01\x8F\x7F", 5));
  SmfTrack fiveByteDelta;
  fiveByteDelta.noteOn(0, 0, 60).raw(QByteArray("\x81\x81\x81\x81\x01\x80\x3C\x40", 8));
  SmfTrack statusInData;
  statusInData.noteOn(0, 0, 60).raw(QByteArray("\x00\x90\x3C\xC0", 4));

  struct Case {
    const char* name;
    QByteArray bytes;
    MidiError error;
    qint64 lengthMs;  // when read
    size_t events;    // when read
  };
  const Case cases[] = {
      {"empty", {}, MidiError::NotMidi, 0, 0},
      {"only the header's name", "MThd", MidiError::Damaged, 0, 0},
      {"header cut short", header(0, 1, kDivision).left(11), MidiError::Damaged, 0, 0},
      {"header length below 6", header(0, 1, kDivision, 4) + valid.mid(14), MidiError::Damaged, 0, 0},
      {"zero tracks", header(1, 0, kDivision), MidiError::NoTracks, 0, 0},
      {"no track chunk, only others",
       header(1, 1, kDivision) + QByteArray("XTRA\0\0\0\x02"
                                            "ab",
                                            10),
       MidiError::NoTracks, 0, 0},
      {"division 0", smfFile(0, 0, {noteTrack()}), MidiError::TimeBase, 0, 0},
      {"SMPTE with 0 ticks a frame", smfFile(0, quint16((-25 << 8) | 0), {noteTrack()}), MidiError::TimeBase,
       0, 0},
      {"RMID without a data chunk", rmidOf(valid).left(40), MidiError::Damaged, 0, 0},
      {"running status at the start of a track", header(0, 1, kDivision) + trackChunk("\x00\x3C\x40", 3),
       MidiError::None, 0, 0},
      {"running status after a status", smfFile(0, kDivision, {runningStatus}), MidiError::None, 100, 2},
      {"track cut in a message", smfFile(0, kDivision, {cutMidMessage}), MidiError::None, 1000, 2},
      {"track length past the end", header(0, 1, kDivision) + trackChunk(noteTrack().bytes(), 100000),
       MidiError::None, 1500, 3},
      {"meta event longer than the file", smfFile(0, kDivision, {longMeta}), MidiError::None, 1000, 2},
      {"delta time of five bytes", smfFile(0, kDivision, {fiveByteDelta}), MidiError::None, 0, 1},
      {"status byte among data bytes", smfFile(0, kDivision, {statusInData}), MidiError::None, 0, 1},
      // Every note lies beyond the longest length: none is kept.
      {"delta times past 24.8 days", smfFile(0, 1, {farAway}), MidiError::None, kMaxMidiLengthMs, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MidiParseResult result = parseExact(c.bytes);
    EXPECT_EQ(result.error, c.error);
    if (c.error == MidiError::None) {
      EXPECT_EQ(result.song.lengthMs, c.lengthMs);
      EXPECT_EQ(result.song.events.size(), c.events);
    }
  }
}

// Every prefix of a valid file (a download cut anywhere) reads without fault, never more than
// the whole file holds.
TEST(MidiFile, EveryPrefixReadsWithoutFault) {
  SmfTrack tempo;
  tempo.tempo(0, 400000).text(10, "Tempo").end(1000);
  const QByteArray whole = rmidOf(smfFile(1, kDivision, {tempo, noteTrack(), noteTrack()}));
  const MidiParseResult full = parseExact(whole);
  ASSERT_EQ(full.error, MidiError::None);
  for (qsizetype size = 0; size <= whole.size(); ++size) {
    const MidiParseResult part = parseExact(whole.left(size));
    EXPECT_LE(part.song.events.size(), full.song.events.size()) << size;
    EXPECT_LE(part.song.lengthMs, full.song.lengthMs) << size;
  }
}

// Fifty megabytes of messages: the list stops growing at its cap, the time goes on.
TEST(MidiFile, ManyEventsAreCapped) {
  constexpr qsizetype kBytes = 50 * 1024 * 1024;
  constexpr qsizetype kMessageBytes = 4;  // delta, status, key, velocity
  std::mt19937 random(7);
  QByteArray body(kBytes, '\0');
  for (qsizetype i = 0; i + kMessageBytes <= kBytes; i += kMessageBytes) {
    body[i] = char(random() % 3);  // a delta of 0..2 ticks
    body[i + 1] = char(0x90 | (random() % 16));
    body[i + 2] = char(random() % 128);
    body[i + 3] = char(random() % 128);
  }
  const MidiParseResult result = parseExact(header(0, 1, kDivision) + trackChunk(body, quint32(kBytes)));
  ASSERT_EQ(result.error, MidiError::None);
  EXPECT_EQ(qsizetype(result.song.events.size()), kMaxMidiEvents);
  EXPECT_TRUE(result.song.eventsCapped);
  // About 13 million deltas averaging one tick: far beyond where the capped list stops.
  EXPECT_GT(result.song.lengthMs, 60 * 60 * 1000);
}

// Random bytes behind a valid header: whatever is read, nothing is read past the buffer.
TEST(MidiFile, RandomTrackBytesReadWithoutFault) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    QByteArray body(int(random() % 4096), '\0');
    for (char& b : body) {
      b = char(random());
    }
    const MidiParseResult result =
        parseExact(header(int(random() % 3), 1, kDivision) + trackChunk(body, quint32(random() % 8192)));
    EXPECT_EQ(result.error, MidiError::None) << round;
  }
}

TEST(MidiFile, AFileLargerThanTheCapIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("riesig.mid")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(smfFile(0, kDivision, {noteTrack()}));
  ASSERT_TRUE(file.resize(kMaxMidiFileBytes + 1));  // sparse: costs no disk
  file.close();
  EXPECT_EQ(readMidiFile(file.fileName()).error, MidiError::TooLarge);
}

TEST(MidiFile, RecognisedByContent) {
  struct Case {
    QByteArray head;
    bool midi;
  };
  const Case cases[] = {
      {"MThd\0\0\0\x06", true},
      {QByteArray("RIFF\x10\0\0\0RMID", 12), true},
      {QByteArray("RIFF\x10\0\0\0WAVE", 12), false},
      {"RIFF", false},
      {"ID3\x03", false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looksLikeMidi(c.head), c.midi) << c.head.toHex().toStdString();
  }
}
