// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <vector>

#include "playback/midi_renderer.h"

// A song as a WAV file that exists only while it is read: a header whose data size is exactly
// the song's length, then the renderer's PCM (stereo, signed 16-bit, kMidiSampleRate), computed
// when the bytes are read. A read at another place than the last one ended moves the renderer
// there, so a byte offset is a sample: any seek of a WAV reader lands on its exact frame.
//
// Songs of up to 4 GiB of PCM (6.7 hours) get the 44-byte RIFF header; longer ones an RF64
// header, whose sizes have 64 bits.
//
// One thread at a time: it owns its renderer for its whole life.
class MidiWave {
 public:
  static constexpr int kBytesPerFrame = 4;

  explicit MidiWave(std::unique_ptr<MidiRenderer> renderer);

  qint64 size() const {
    return qint64(header_.size()) + qint64(renderer_->song().frameCount) * kBytesPerFrame;
  }
  qint64 headerSize() const { return header_.size(); }
  // Copies up to `count` bytes from the current place into `out` and moves on; 0 at the end.
  qint64 read(char* out, qint64 count);
  // Moves the reading place to `offset` (0..size()); false beyond the end.
  bool seek(qint64 offset);
  const MidiRenderer& renderer() const { return *renderer_; }

 private:
  // Renders the block of frames that starts at `frame`.
  void renderBlockAt(quint64 frame);

  std::unique_ptr<MidiRenderer> renderer_;
  QByteArray header_;
  qint64 pos_ = 0;
  // The last rendered frames, kept so that reads which split a frame or go back a little (a
  // reader's own buffering) do not move the synthesizer.
  std::vector<qint16> block_;
  quint64 blockStart_ = 0;
  quint64 blockFrames_ = 0;
};

// The WAV header for `frames` stereo 16-bit frames at kMidiSampleRate.
QByteArray midiWaveHeader(quint64 frames);
