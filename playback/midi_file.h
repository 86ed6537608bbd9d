// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <vector>

// Standard MIDI files (types 0, 1 and the first pattern of type 2) and RIFF-RMID files, read
// into one time-ordered list of channel messages whose times are sample frames at
// kMidiSampleRate, taken from the file's tempo map. Plain values, no synthesizer: any thread.

inline constexpr int kMidiSampleRate = 44100;
inline constexpr int kMidiChannels = 16;
// The largest file read (bytes); a MIDI file of real music is a few hundred KB.
inline constexpr qint64 kMaxMidiFileBytes = 64 * 1024 * 1024;
// The most channel messages kept (16 bytes each): beyond it the rest of the file is only timed,
// so memory stays bounded whatever a file declares.
inline constexpr qsizetype kMaxMidiEvents = 2 * 1024 * 1024;
// The most tempo changes kept; later ones are ignored.
inline constexpr qsizetype kMaxTempoChanges = 256 * 1024;
// Lengths are milliseconds in a signed 32-bit value; time beyond it is never played.
inline constexpr qint64 kMaxMidiLengthMs = 2147483647;

// One channel message (note on/off, key pressure, controller, program, channel pressure, pitch
// bend): the status byte with its channel, and its one or two data bytes (0 when absent).
struct MidiEvent {
  quint64 frame;  // when it sounds, in frames from the start
  quint8 status;
  quint8 data1;
  quint8 data2;
};

enum class MidiError {
  None,
  NotMidi,    // neither "MThd" nor a RIFF-RMID file with an SMF inside
  Damaged,    // the header is cut short or malformed
  NoTracks,   // no track chunk at all
  TimeBase,   // a division of 0 (or 0 ticks per SMPTE frame)
  TooLarge,   // larger than kMaxMidiFileBytes
  Unreadable  // the file could not be read
};

struct MidiSong {
  std::vector<MidiEvent> events;  // ordered by frame; same frame: file order, track by track
  qint32 lengthMs = 0;            // the time of the last event of any track, rounded
  quint64 frameCount = 0;         // lengthMs in frames (at least one, so there is a sample to play)
  int format = 0;                 // the SMF type: 0, 1 or 2
  int trackCount = 0;             // tracks read (type 2: 1)
  bool eventsCapped = false;      // more than kMaxMidiEvents messages: the rest is silent
};

struct MidiParseResult {
  MidiError error = MidiError::None;
  MidiSong song;
};

// True when `head` (the first bytes of a file, at least 12 for RMID) starts like a MIDI file.
bool looksLikeMidi(const QByteArray& head);
// True when the file `path` starts like a MIDI file (whatever its name ends in).
bool isMidiFile(const QString& path);
// Reads the MIDI file `path` (at most kMaxMidiFileBytes).
MidiParseResult readMidiFile(const QString& path);
// Parses the bytes of an SMF or RMID file. Never reads past `bytes`; whatever is valid before a
// damaged spot of a track is kept, the rest of that track is dropped.
MidiParseResult parseMidi(const QByteArray& bytes);
// The frame of a time in milliseconds (rounded to the nearest frame).
quint64 midiFrameOfMs(qint64 ms);
