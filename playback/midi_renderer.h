// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fluidsynth.h>

#include <QString>
#include <QtGlobal>
#include <memory>

#include "playback/midi_file.h"

struct FluidSettingsDeleter {
  void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct FluidSynthDeleter {
  void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};

// Plays one song on a FluidSynth synthesizer: renders its PCM (stereo, signed 16-bit,
// kMidiSampleRate) on demand, each message sent to the synthesizer at its own frame, and moves
// to any frame with the channel state (programs, controllers, pitch bend, pressure) that
// playing through would have left there, but no note that was skipped.
//
// Not thread-safe, and needs no locks: one thread at a time owns it. It is created on the UI
// thread and then handed over, whole, to the stream that libmpv reads on its demuxer thread.
class MidiRenderer {
 public:
  // Voices the synthesizer plays at once; the oldest voice is stolen beyond them. Enough for
  // dense General MIDI music, and it bounds the synthesizer's cost.
  static constexpr int kPolyphony = 64;

  // A renderer for `song` with the SoundFont `soundFont` loaded; empty when the synthesizer
  // cannot start or the SoundFont cannot be loaded.
  static std::unique_ptr<MidiRenderer> create(MidiSong song, const QString& soundFont);
  ~MidiRenderer();
  MidiRenderer(const MidiRenderer&) = delete;
  MidiRenderer& operator=(const MidiRenderer&) = delete;

  const MidiSong& song() const { return song_; }
  // The frame the next rendered frame has.
  quint64 frame() const { return frame_; }

  // Renders `frames` interleaved stereo frames into `out` (2 × frames values) from frame() on.
  // The synthesizer computes sound in blocks of 64 frames, so a message takes effect at the
  // start of the block after its frame (within 1.5 ms).
  void render(qint16* out, qint64 frames);
  // Moves to `frame`: the synthesizer is reset and every program, bank, controller, registered
  // parameter, pitch bend and channel pressure in force at that frame is sent again; notes that
  // started before it stay silent.
  void seek(quint64 frame);

  // The synthesizer's own state, as it will sound from frame() on (for tests): the program
  // (0–127) and bank of a channel (0–15), a controller's value, the pitch bend (0–16383).
  int program(int channel) const;
  int bank(int channel) const;
  int controller(int channel, int number) const;
  int pitchBend(int channel) const;

 private:
  MidiRenderer(MidiSong song, std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings,
               std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth);
  void send(const MidiEvent& event);
  // Sends every message due at frame_.
  void dispatchDue();

  MidiSong song_;
  // Declared in this order so the synthesizer goes before its settings.
  std::unique_ptr<fluid_settings_t, FluidSettingsDeleter> settings_;
  std::unique_ptr<fluid_synth_t, FluidSynthDeleter> synth_;
  quint64 frame_ = 0;
  size_t next_ = 0;       // the first message not sent yet
  quint64 rendered_ = 0;  // frames taken from the synthesizer since it was created
};
