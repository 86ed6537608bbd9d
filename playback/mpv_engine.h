// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "playback/file_stream.h"
#include "playback/midi_stream.h"
#include "playback/mpv_handle.h"

// One libmpv instance with what is registered with it: the private streams that serve the
// user's file and MIDI songs, the core, and the software renderer. Declared in this order so the
// render context is freed before the core, and the stream sources outlive the core.
struct MpvEngine {
  FileStreamSource files;
  MidiStreamSource midiStreams;
  MpvHandle handle;
  MpvRenderContext render;
  // Whether the renderer was last told to draw the picture at its own size, cut off, rather than
  // stretched over the size drawn (when the instance starts).
  bool drawsAtOwnSize = false;
};

// What a new instance starts with and reports to.
struct MpvEngineSettings {
  double volumeProperty = 100;  // libmpv's `volume`
  // libmpv's callbacks; they run on libmpv's threads and get `context`.
  void (*onWakeup)(void* context) = nullptr;
  void (*onRenderUpdate)(void* context) = nullptr;
  void* context = nullptr;
};

// Reply ids of the observed properties and of the hooks.
namespace mpv_reply {
inline constexpr unsigned long long kOnLoadHook = 1;
inline constexpr unsigned long long kOnPreloadedHook = 2;
inline constexpr unsigned long long kTimePos = 1;
inline constexpr unsigned long long kEofReached = 2;
inline constexpr unsigned long long kDuration = 3;
// The reads made when a file has loaded (asynchronous, in this order).
inline constexpr unsigned long long kLoadedDemuxWidth = 11;
inline constexpr unsigned long long kLoadedDemuxHeight = 12;
inline constexpr unsigned long long kLoadedDuration = 13;
inline constexpr unsigned long long kLoadedSampleRate = 14;
}  // namespace mpv_reply

// Starts an instance: options that keep it to the one file it is given (no configuration,
// scripts, playlists, references, network, keyboard or window of its own), the audio output of
// QUORVI_AUDIO_OUTPUT, the decoders' picture limit, the observed properties and the callbacks.
// Empty when libmpv could not be started.
std::unique_ptr<MpvEngine> createMpvEngine(const MpvEngineSettings& settings, long long maxPicturePixels);

// Frees `engine` on a thread of its own, waiting up to `waitMs` for it. An instance blocked in a
// read that never returns is left to its thread, which nobody joins; the process's exit does not
// wait for it either. The callbacks are cleared first, so nothing reaches the caller any more.
void tearDownMpvEngine(std::unique_ptr<MpvEngine> engine, int waitMs);

// How many instances are still being torn down.
int mpvEngineTeardownsRunning();
