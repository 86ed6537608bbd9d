// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

// Builds Standard MIDI files for the tests: one SmfTrack per track chunk, each message with its
// delta time in ticks; `raw` appends bytes as they are, for damaged files.
class SmfTrack {
 public:
  SmfTrack& tempo(quint32 delta, quint32 microsPerQuarter);
  SmfTrack& program(quint32 delta, int channel, int program);
  SmfTrack& noteOn(quint32 delta, int channel, int key, int velocity = 100);
  SmfTrack& noteOff(quint32 delta, int channel, int key);
  SmfTrack& controller(quint32 delta, int channel, int number, int value);
  SmfTrack& pitchBend(quint32 delta, int channel, int value);
  SmfTrack& channelPressure(quint32 delta, int channel, int value);
  // A text meta event (timing only).
  SmfTrack& text(quint32 delta, const QByteArray& text);
  SmfTrack& end(quint32 delta = 0);
  SmfTrack& raw(const QByteArray& bytes);

  const QByteArray& bytes() const { return bytes_; }

 private:
  SmfTrack& message(quint32 delta, std::initializer_list<int> bytes);
  QByteArray bytes_;
};

// A variable-length quantity.
QByteArray smfVlq(quint32 value);
// The header chunk and one track chunk per track.
QByteArray smfFile(int format, quint16 division, const std::vector<SmfTrack>& tracks);
// The SMF wrapped in a RIFF-RMID file (its "data" chunk, after an "INFO" list).
QByteArray rmidOf(const QByteArray& smf);

// General MIDI programs with a nearly sinusoidal sound (0-based).
inline constexpr int kGmFlute = 73;
inline constexpr int kGmOcarina = 79;
// The key of A4 (440 Hz).
inline constexpr int kKeyA4 = 69;
double frequencyOfKey(int key);

// A type-1 file at 120 beats a minute (480 ticks a quarter): track 0 the tempo, track 1 one
// `key` on `program`, held for `seconds`.
QByteArray heldNoteSong(double seconds, int program = kGmFlute, int key = kKeyA4);
