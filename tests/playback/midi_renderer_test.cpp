// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer behind MIDI playback, and the WAV image libmpv reads from it.
#include "playback/midi_renderer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QtEndian>
#include <cstdlib>
#include <vector>

#include "playback/midi_wave.h"
#include "playback/sound_font.h"
#include "tests/support/midi_writer.h"

namespace {

constexpr quint16 kDivision = 480;  // at 120 beats a minute: 960 ticks a second
constexpr quint32 kTicksPerSecond = 960;
// Louder than the synthesizer's dither (a few steps) by far; a note is thousands.
constexpr int kAudible = 64;

quint64 frameOfSecond(double seconds) {
  return quint64(seconds * kMidiSampleRate + 0.5);
}

std::unique_ptr<MidiRenderer> rendererFor(const QByteArray& smf) {
  MidiParseResult parsed = parseMidi(smf);
  EXPECT_EQ(parsed.error, MidiError::None);
  return MidiRenderer::create(std::move(parsed.song), soundFontPath());
}

std::vector<qint16> renderFrames(MidiRenderer& renderer, quint64 frames) {
  std::vector<qint16> out(size_t(frames) * 2);
  renderer.render(out.data(), qint64(frames));
  return out;
}

int peakOf(const std::vector<qint16>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, samples.size()); ++i) {
    peak = std::max(peak, std::abs(int(samples[i])));
  }
  return peak;
}

// Channel state changes over three seconds on several channels (120 beats a minute).
QByteArray stateSong() {
  SmfTrack t;
  t.program(0, 0, 5)
      .controller(0, 1, 0, 0)
      .controller(0, 1, 7, 90)
      .program(0, 9, 16)  // drums
      .controller(192, 3, 101, 0)
      .controller(0, 3, 100, 0)
      .controller(0, 3, 6, 12)  // pitch bend range 12 semitones
      .controller(0, 3, 101, 127)
      .controller(0, 3, 100, 127)
      .controller(288, 1, 10, 20)  // 0.5 s: pan
      .program(480, 0, 40)         // 1.0 s
      .pitchBend(192, 1, 12000)    // 1.2 s
      .channelPressure(0, 1, 70)   //
      .program(288, 1, 12)         // 1.5 s
      .noteOn(0, 1, 60)            //
      .controller(960, 1, 121, 0)  // 2.5 s: reset all controllers
      .controller(96, 1, 7, 50)    // 2.6 s
      .noteOff(384, 1, 60)         // 3.0 s
      .end();
  return smfFile(0, kDivision, {t});
}

struct ChannelSnapshot {
  int program;
  int bank;
  int volume;
  int pan;
  int dataEntry;
  int pitchBend;
  bool operator==(const ChannelSnapshot&) const = default;
};

std::vector<ChannelSnapshot> snapshot(const MidiRenderer& r) {
  std::vector<ChannelSnapshot> out;
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    out.push_back({r.program(channel), r.bank(channel), r.controller(channel, 7), r.controller(channel, 10),
                   r.controller(channel, 6), r.pitchBend(channel)});
  }
  return out;
}

class MidiRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFileInfo(soundFontPath()).isFile()) << "scripts/setup installs the SoundFont";
  }
};

}  // namespace

// After a seek the synthesizer's channels are as playing through to the target left them:
// forwards from the start, backwards from later, at an event's own frame and between events.
TEST_F(MidiRendererTest, ASeekLeavesTheChannelsAsPlayingThroughDoes) {
  struct Case {
    double from;  // where the seeking renderer stands before the seek
    double to;
  };
  const Case cases[] = {{0, 0.4}, {0, 1.0}, {0, 1.3}, {2.9, 1.3}, {0, 2.55}, {0, 2.7}, {2.7, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " s -> " << c.to << " s");
    auto through = rendererFor(stateSong());
    auto seeking = rendererFor(stateSong());
    ASSERT_TRUE(through && seeking);
    renderFrames(*through, frameOfSecond(c.to));
    renderFrames(*seeking, frameOfSecond(c.from));
    seeking->seek(frameOfSecond(c.to));
    EXPECT_EQ(seeking->frame(), through->frame());
    const auto expected = snapshot(*through);
    const auto actual = snapshot(*seeking);
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      const ChannelSnapshot& e = expected[size_t(channel)];
      const ChannelSnapshot& a = actual[size_t(channel)];
      EXPECT_EQ(a, e) << "channel " << channel << ": program " << a.program << " (" << e.program << "), bank "
                      << a.bank << " (" << e.bank << "), volume " << a.volume << " (" << e.volume << "), pan "
                      << a.pan << " (" << e.pan << "), data entry " << a.dataEntry << " (" << e.dataEntry
                      << "), bend " << a.pitchBend << " (" << e.pitchBend << ")";
    }
  }
  // The song does change what the snapshots compare.
  auto late = rendererFor(stateSong());
  renderFrames(*late, frameOfSecond(1.6));
  EXPECT_EQ(late->program(0), 40);
  EXPECT_EQ(late->program(1), 12);
  EXPECT_EQ(late->pitchBend(1), 12000);
}

// A seek into held notes does not sound them; a note after the target sounds when it sounds
// playing through.
TEST_F(MidiRendererTest, ASeekSoundsNoSkippedNoteAndTheNextNoteOnTime) {
  SmfTrack t;
  t.program(0, 0, kGmFlute);
  for (const int key : {60, 64, 67, 72}) {
    t.noteOn(0, 0, key);
  }
  t.noteOff(kTicksPerSecond, 0, 60).noteOff(0, 0, 64).noteOff(0, 0, 67).noteOff(0, 0, 72);
  t.noteOn(kTicksPerSecond, 0, kKeyA4).noteOff(kTicksPerSecond / 2, 0, kKeyA4).end();  // 2.0 s to 2.5 s
  const QByteArray song = smfFile(0, kDivision, {t});
  const quint64 noteFrame = frameOfSecond(2.0);
  constexpr quint64 kBefore = 1000;
  // Frames from the note's frame to its first audible sample (the sample's own attack counts).
  const auto onsetOf = [&](const std::vector<qint16>& from) {
    size_t first = 0;
    while (first < from.size() && std::abs(from[first]) <= kAudible) {
      first += 1;
    }
    return qint64(first / 2) - qint64(kBefore);
  };

  // Playing through, the chord sounds at 0.5 s: a burst there would be heard.
  auto through = rendererFor(song);
  renderFrames(*through, frameOfSecond(0.5));
  EXPECT_GT(peakOf(renderFrames(*through, frameOfSecond(0.1))), kAudible * 10);
  renderFrames(*through, noteFrame - kBefore - through->frame());
  const qint64 onsetThrough = onsetOf(renderFrames(*through, 3 * kBefore));
  ASSERT_GE(onsetThrough, 0) << "sound before the note";

  struct Case {
    const char* name;
    quint64 playFirst;  // frames played before the seek
  };
  const Case cases[] = {{"from the start", 0},
                        {"while the chord sounds, inside a block", frameOfSecond(0.5) + 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = rendererFor(song);
    renderFrames(*r, c.playFirst);
    r->seek(frameOfSecond(0.5));
    EXPECT_LE(peakOf(renderFrames(*r, frameOfSecond(0.3))), kAudible) << "a skipped note sounded";
    r->seek(noteFrame - kBefore);
    // The synthesizer starts a message with its next block of 64 frames.
    EXPECT_NEAR(onsetOf(renderFrames(*r, 3 * kBefore)), onsetThrough, 64);
  }
}

// The WAV image: its header states the song's length, reads from anywhere return that
// place's frames, and it ends where the song ends.
TEST_F(MidiRendererTest, TheWaveHeaderStatesTheExactLength) {
  struct Case {
    quint64 frames;
    qsizetype headerBytes;
  };
  const Case cases[] = {{1, 44},
                        {44100, 44},
                        {frameOfSecond(3.75), 44},
                        {(0xFFFFFFFFull - 44) / 4, 44},
                        {midiFrameOfMs(kMaxMidiLengthMs), 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const QByteArray h = midiWaveHeader(c.frames);
    ASSERT_EQ(h.size(), c.headerBytes);
    const auto* p = reinterpret_cast<const uchar*>(h.constData());
    const qsizetype format = h.indexOf("fmt ");
    ASSERT_GE(format, 0);
    EXPECT_EQ(qFromLittleEndian<quint16>(p + format + 10), 2);  // channels
    EXPECT_EQ(qFromLittleEndian<quint32>(p + format + 12), quint32(kMidiSampleRate));
    EXPECT_EQ(qFromLittleEndian<quint16>(p + format + 22), 16);  // bits
    if (c.headerBytes == 44) {
      EXPECT_EQ(h.left(4), "RIFF");
      EXPECT_EQ(qFromLittleEndian<quint32>(p + 40), quint32(c.frames * 4));
      EXPECT_EQ(qFromLittleEndian<quint32>(p + 4), quint32(c.frames * 4 + 36));
    } else {
      EXPECT_EQ(h.left(4), "RF64");
      EXPECT_EQ(h.mid(12, 4), "ds64");
      EXPECT_EQ(qFromLittleEndian<quint64>(p + 28), c.frames * 4);  // data size
      EXPECT_EQ(qFromLittleEndian<quint64>(p + 36), c.frames);      // sample count
      EXPECT_EQ(h.mid(72, 4), "data");
    }
  }
}

TEST_F(MidiRendererTest, TheWaveReadsFromAnyByteAndEndsWithTheSong) {
  SmfTrack t;
  t.program(0, 0, kGmOcarina)
      .noteOn(kTicksPerSecond / 2, 0, kKeyA4)
      .noteOff(kTicksPerSecond / 2, 0, kKeyA4)
      .end();
  const QByteArray song = smfFile(0, kDivision, {t});  // a note from 0.5 s to 1.0 s
  MidiWave whole(rendererFor(song));
  // In odd pieces, as a reader with its own buffer asks: exactly the image's size, then 0.
  QByteArray all;
  char piece[777];
  for (qint64 got = 0; (got = whole.read(piece, sizeof piece)) > 0;) {
    all.append(piece, got);
  }
  EXPECT_EQ(all.size(), whole.size());
  EXPECT_EQ(whole.size(), 44 + qint64(frameOfSecond(1.0)) * 4);
  EXPECT_EQ(all.left(44), midiWaveHeader(frameOfSecond(1.0)));
  EXPECT_FALSE(whole.seek(whole.size() + 1));

  // A read that starts inside a frame gets the same bytes as the one that starts at the frame.
  const qint64 offset = whole.headerSize() + qint64(frameOfSecond(0.49)) * 4;
  MidiWave aligned(rendererFor(song));
  MidiWave inside(rendererFor(song));
  ASSERT_TRUE(aligned.seek(offset));
  ASSERT_TRUE(inside.seek(offset + 2));
  char a[16000];  // 0.49 s to 0.58 s
  char b[16000];
  ASSERT_EQ(aligned.read(a, sizeof a), qint64(sizeof a));
  ASSERT_EQ(inside.read(b, sizeof b - 2), qint64(sizeof b - 2));
  EXPECT_EQ(QByteArray(a + 2, sizeof a - 2), QByteArray(b, sizeof b - 2));
  EXPECT_GT(
      peakOf(std::vector<qint16>(reinterpret_cast<qint16*>(a), reinterpret_cast<qint16*>(a + sizeof a))),
      kAudible)
      << "the note is silent";
}
