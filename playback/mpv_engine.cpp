// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_engine.h"

#include <malloc.h>

#include <QByteArray>
#include <QtDebug>
#include <atomic>
#include <chrono>

#include "playback/bounded_work.h"
#include "playback/midi_renderer.h"
#include "playback/mpv_library.h"
#include "playback/mpv_properties.h"

namespace {

// Options of the one libmpv instance. Everything that could load other files than the one
// named, read user configuration, take keyboard input or open a window of its own is off.
struct Option {
  const char* name;
  const char* value;
};
constexpr Option kOptions[] = {
    {"config", "no"},
    {"load-scripts", "no"},
    {"ytdl", "no"},
    {"osc", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"input-terminal", "no"},
    {"terminal", "no"},
    {"resume-playback", "no"},
    {"save-position-on-quit", "no"},
    {"keep-open", "yes"},
    // The end of the file is the moment its last sample has been played, not the moment it was
    // handed to the audio output (by default libmpv reports the end a buffer early, and halting
    // there would cut the last few hundred milliseconds).
    {"gapless-audio", "no"},
    {"idle", "yes"},
    {"pause", "yes"},
    {"vo", "libmpv"},
    // The picture fills the rectangle it is drawn into: a display rectangle of another shape
    // stretches it, with no bars beside or above it.
    {"keepaspect", "no"},
    // A picture drawn at its own size into a smaller size shows its top-left corner (the backend
    // switches keepaspect and video-unscaled on for it).
    {"video-align-x", "-1"},
    {"video-align-y", "-1"},
    {"hwdec", "no"},
    {"osd-level", "0"},
    {"audio-display", "no"},  // cover art is not video
    {"sid", "no"},
    // No playlist, directory, EDL or reference is followed, and nothing else is loaded beside
    // the file: a name never leads anywhere else, least of all onto the network.
    {"access-references", "no"},
    {"load-unsafe-playlists", "no"},
    {"sub-auto", "no"},
    {"audio-file-auto", "no"},
    {"cover-art-auto", "no"},
    {"demuxer-lavf-o", "protocol_whitelist=file"},
    // 50 ms of silence after the end of every sound. A sound server handed only the last few
    // milliseconds after a seek near the end may neither play them nor say that it is done
    // (PulseAudio here), and libmpv then waits for the end for ever; with the silence behind
    // them they are played and the end comes.
    {"af", "lavfi=[apad=pad_dur=0.05]"},
    // What the demuxer reads ahead and keeps behind, whatever the file holds. A local file
    // needs a few seconds ahead; libmpv's defaults (150 + 50 MiB) are meant for network streams.
    {"demuxer-max-bytes", "32MiB"},
    {"demuxer-max-back-bytes", "8MiB"},
};

std::atomic<int> gTeardownsRunning{0};

// libmpv's threads free their buffers into the allocator's per-thread arenas, which keep the
// pages; handed back, an ended instance costs no memory. Under AddressSanitizer glibc's allocator
// is not the one in use: the first trim would set its arenas up, with no lock, and two teardowns
// at once could find them half made.
void handBackFreedMemory() {
#ifndef __SANITIZE_ADDRESS__
  malloc_trim(0);
#endif
}

}  // namespace

std::unique_ptr<MpvEngine> createMpvEngine(const MpvEngineSettings& settings, long long maxPicturePixels) {
  if (!programMpvLibrary().usable()) {
    return nullptr;  // opening it has said why
  }
  auto engine = std::make_unique<MpvEngine>();
  MpvHandle handle(mpv_create());
  if (!handle) {
    qWarning("MpvBackend: libmpv could not be created");
    return nullptr;
  }
  for (const Option& option : kOptions) {
    if (mpv_set_option_string(handle.get(), option.name, option.value) < 0) {
      qWarning("MpvBackend: libmpv refused the option %s=%s", option.name, option.value);
    }
  }
  // Every decoder refuses pictures past the limit (the still-picture check before an open
  // catches pictures whose size only decoding reveals).
  const QByteArray maxPixels = "max_pixels=" + QByteArray::number(maxPicturePixels);
  mpv_set_option_string(handle.get(), "vd-lavc-o", maxPixels.constData());
  const QByteArray audioOutput = qgetenv("QUORVI_AUDIO_OUTPUT");
  if (!audioOutput.isEmpty()) {
    mpv_set_option_string(handle.get(), "ao", audioOutput.constData());
  }
  double volume = settings.volumeProperty;
  mpv_set_option(handle.get(), mpv_property::kVolume, MPV_FORMAT_DOUBLE, &volume);
  if (mpv_initialize(handle.get()) < 0) {
    qWarning("MpvBackend: libmpv could not be initialised");
    return nullptr;
  }
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* render = nullptr;
  if (mpv_render_context_create(&render, handle.get(), params) < 0) {
    qWarning("MpvBackend: the software renderer could not be created; video will not show");
  }
  engine->render.reset(render);
  engine->handle = std::move(handle);
  mpv_handle* core = engine->handle.get();
  mpv_hook_add(core, mpv_reply::kOnLoadHook, mpv_property::kOnLoadHook, 0);
  mpv_hook_add(core, mpv_reply::kOnPreloadedHook, mpv_property::kOnPreloadedHook, 0);
  if (!engine->files.registerWith(core)) {
    qWarning("MpvBackend: libmpv refused the file stream protocol; files will not play");
  }
  if (!engine->midiStreams.registerWith(core)) {
    qWarning("MpvBackend: libmpv refused the MIDI stream protocol; MIDI files will not play");
  }
  // The position timer asks for the position every 10 ms. A synchronous property read locks
  // libmpv's core, which wakes its thread and waits for it: hundreds of thread switches a
  // second. Observed, a value is fetched once per change and arrives as an event.
  mpv_observe_property(core, mpv_reply::kTimePos, mpv_property::kTimePos, MPV_FORMAT_DOUBLE);
  mpv_observe_property(core, mpv_reply::kEofReached, mpv_property::kEofReached, MPV_FORMAT_FLAG);
  mpv_observe_property(core, mpv_reply::kDuration, mpv_property::kDuration, MPV_FORMAT_DOUBLE);
  mpv_set_wakeup_callback(core, settings.onWakeup, settings.context);
  if (engine->render) {
    mpv_render_context_set_update_callback(engine->render.get(), settings.onRenderUpdate, settings.context);
  }
  return engine;
}

void tearDownMpvEngine(std::unique_ptr<MpvEngine> engine, int waitMs) {
  if (!engine) {
    return;
  }
  mpv_set_wakeup_callback(engine->handle.get(), nullptr, nullptr);
  if (engine->render) {
    mpv_render_context_set_update_callback(engine->render.get(), nullptr, nullptr);
  }
  // std::function wants a copyable callable: the engine travels in a shared pointer that only
  // the teardown's thread holds.
  std::shared_ptr<MpvEngine> owned(std::move(engine));
  const bool finished = bounded_work::runWithin(
      [owned = std::move(owned)]() mutable {
        owned->render.reset();
        owned->handle.reset();
        owned.reset();
        handBackFreedMemory();
      },
      std::chrono::milliseconds(waitMs), &gTeardownsRunning);
  if (!finished) {
    qWarning("MpvBackend: an engine that stopped answering was left to end on its own");
  }
}

int mpvEngineTeardownsRunning() {
  return gTeardownsRunning.load();
}
