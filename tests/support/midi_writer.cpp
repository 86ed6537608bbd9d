// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/midi_writer.h"

#include <QtEndian>
#include <cmath>

namespace {

// Assembles Standard MIDI files as bytes in memory. Each SmfTrack call appends one event to the
// track's buffer and returns the track for chaining; smfFile then puts a header before the
// finished buffers, and rmidOf can wrap the result in RIFF. Arguments are written without range
// checks, so callers keep channels within 0 to 15 and data values within 0 to 127.
constexpr int kTicksPerQuarter = 480;
constexpr quint32 kTempo120 = 500000;
// Two quarters of 500000 microseconds pass in a second, so 2 * 480 = 960; it must follow both
// constants above.
constexpr int kTicksPerSecondAt120 = 960;

// MIDI chunk lengths are big-endian, RIFF lengths little-endian.
void append32(QByteArray& out, quint32 value, bool bigEndian) {
  char bytes[4];
  if (bigEndian) {
    qToBigEndian(value, bytes);
  } else {
    qToLittleEndian(value, bytes);
  }
  out.append(bytes, 4);
}

}  // namespace

QByteArray smfVlq(quint32 value) {
  // The lowest seven bits form the last byte, and each byte put before it carries the continuation
  // bit 0x80. 480 becomes 83 60; zero still gives one byte.
  QByteArray out(1, char(value & 0x7F));
  while ((value >>= 7) != 0) {
    out.prepend(char((value & 0x7F) | 0x80));
  }
  return out;
}

SmfTrack& SmfTrack::message(quint32 delta, std::initializer_list<int> bytes) {
  bytes_ += smfVlq(delta);
  for (const int b : bytes) {
    bytes_ += char(b);
  }
  return *this;
}

SmfTrack& SmfTrack::tempo(quint32 delta, quint32 microsPerQuarter) {
  // The tempo takes three bytes, highest first: 500000 is 07 A1 20.
  return message(delta, {0xFF, 0x51, 3, int(microsPerQuarter >> 16) & 0xFF, int(microsPerQuarter >> 8) & 0xFF,
                         int(microsPerQuarter) & 0xFF});
}
SmfTrack& SmfTrack::program(quint32 delta, int channel, int program) {
  return message(delta, {0xC0 | channel, program});
}
SmfTrack& SmfTrack::noteOn(quint32 delta, int channel, int key, int velocity) {
  return message(delta, {0x90 | channel, key, velocity});
}
SmfTrack& SmfTrack::noteOff(quint32 delta, int channel, int key) {
  return message(delta, {0x80 | channel, key, 64});
}
SmfTrack& SmfTrack::controller(quint32 delta, int channel, int number, int value) {
  return message(delta, {0xB0 | channel, number, value});
}
SmfTrack& SmfTrack::pitchBend(quint32 delta, int channel, int value) {
  // Fourteen bits, low seven first: the centre 8192 is sent as 00 40.
  return message(delta, {0xE0 | channel, value & 0x7F, value >> 7});
}
SmfTrack& SmfTrack::channelPressure(quint32 delta, int channel, int value) {
  return message(delta, {0xD0 | channel, value});
}
SmfTrack& SmfTrack::text(quint32 delta, const QByteArray& text) {
  message(delta, {0xFF, 0x01});
  bytes_ += smfVlq(quint32(text.size())) + text;
  return *this;
}
SmfTrack& SmfTrack::end(quint32 delta) {
  return message(delta, {0xFF, 0x2F, 0});
}
SmfTrack& SmfTrack::raw(const QByteArray& bytes) {
  // No delta time is added here, so the bytes must bring their own where an event is meant.
  bytes_ += bytes;
  return *this;
}

QByteArray smfFile(int format, quint16 division, const std::vector<SmfTrack>& tracks) {
  QByteArray out("MThd");
  // The header holds three 16-bit fields, hence 6 bytes.
  append32(out, 6, true);
  out += char(format >> 8);
  out += char(format);
  out += char(tracks.size() >> 8);
  out += char(tracks.size());
  out += char(division >> 8);
  out += char(division);
  // No end-of-track event is added; a track has one only if end() was called.
  for (const SmfTrack& track : tracks) {
    out += "MTrk";
    append32(out, quint32(track.bytes().size()), true);
    out += track.bytes();
  }
  return out;
}

QByteArray rmidOf(const QByteArray& smf) {
  QByteArray info("INFOINAM");
  append32(info, 6, false);
  // The explicit size keeps both zero bytes, which the length 6 above counts.
  info += QByteArray("Lied\0\0", 6);
  QByteArray body("RMID");
  body += "LIST";
  append32(body, quint32(info.size()), false);
  body += info;
  body += "data";
  append32(body, quint32(smf.size()), false);
  body += smf;
  // RIFF chunks start at even offsets. The pad byte is left out of the "data" length but counted
  // in the outer RIFF length.
  if (smf.size() % 2 != 0) {
    body += '\0';
  }
  QByteArray out("RIFF");
  append32(out, quint32(body.size()), false);
  return out + body;
}

double frequencyOfKey(int key) {
  return 440.0 * std::pow(2.0, (key - kKeyA4) / 12.0);
}

QByteArray heldNoteSong(double seconds, int program, int key) {
  SmfTrack tempo;
  tempo.tempo(0, kTempo120).end();
  SmfTrack notes;
  // The note-off delta counts from the note-on: 1.5 seconds give 1440 ticks.
  notes.program(0, 0, program)
      .noteOn(0, 0, key)
      .noteOff(quint32(std::lround(seconds * kTicksPerSecondAt120)), 0, key)
      .end();
  return smfFile(1, kTicksPerQuarter, {tempo, notes});
}
