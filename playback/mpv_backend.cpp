// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "playback/file_name.h"
#include "playback/local_playlist.h"
#include "playback/media_device_error.h"
#include "playback/midi_file.h"
#include "playback/midi_renderer.h"
#include "playback/midi_stream.h"
#include "playback/multimedia_movie.h"
#include "playback/reference_file.h"
#include "playback/sound_font.h"
#include "playback/sound_track_facts.h"
#include "playback/still_picture.h"
#include "playback/stream_duration.h"
#include "playback/video_surface.h"

namespace {

constexpr quint64 kOnLoadHook = 1;
// Reply ids of the observed properties.
constexpr quint64 kObserveTimePos = 1;
constexpr quint64 kObserveEofReached = 2;
constexpr quint64 kObserveDuration = 3;
constexpr int kCloseTimeoutMs = 2000;
// Within this distance of the end a halted seek may have put all the rest into the output.
constexpr qint32 kNearEndMs = 2000;
// libmpv's software renderer wants rows and the buffer aligned for SIMD.
constexpr qsizetype kRenderAlignment = 64;
// Pictures larger than this per side are not rendered (a bogus rectangle must not allocate GBs).
constexpr int kMaxRenderSide = 8192;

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
};

qint32 toMilliseconds(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  return static_cast<qint32>(std::clamp(ms, 0.0, double(std::numeric_limits<qint32>::max())));
}

int fromMpvError(int error) {
  return error < 0 ? MpvBackend::kMpvErrorBase - error : MediaBackend::kResultOk;
}

}  // namespace

// One libmpv instance with what is registered with it. Declared in this order so the render
// context is freed before the core and the MIDI streams' source outlives the core.
struct MpvBackend::Engine {
  MidiStreamSource midiStreams;
  MpvHandle handle;
  MpvRenderContext render;
};

namespace {

std::atomic<int> gTeardownsRunning{0};

// An instance whose teardown did not finish holds threads blocked in libmpv; exit() would run
// the program's static destructors under them and then wait for nothing useful. The process
// ends at once instead, with the status it was ending with.
void endWithoutStuckTeardowns(int status, void*) {
  if (gTeardownsRunning.load() > 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
}

struct TeardownState {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Frees `engine` on a thread of its own and waits up to `waitMs` for it; an instance blocked in a
// read that never returns is left to its thread, which nobody joins.
template <typename Engine>
void tearDown(std::unique_ptr<Engine> engine, int waitMs) {
  mpv_set_wakeup_callback(engine->handle.get(), nullptr, nullptr);
  if (engine->render) {
    mpv_render_context_set_update_callback(engine->render.get(), nullptr, nullptr);
  }
  static std::once_flag registered;
  std::call_once(registered, [] { on_exit(&endWithoutStuckTeardowns, nullptr); });
  auto state = std::make_shared<TeardownState>();
  ++gTeardownsRunning;
  std::thread thread([state, engine = std::move(engine)]() mutable {
    engine->render.reset();
    engine->handle.reset();
    engine.reset();
    --gTeardownsRunning;
    const std::lock_guard lock(state->mutex);
    state->done = true;
    state->finished.notify_all();
  });
  std::unique_lock lock(state->mutex);
  if (state->finished.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state->done; })) {
    lock.unlock();
    thread.join();
  } else {
    qWarning("MpvBackend: an engine that stopped answering was left to end on its own");
    thread.detach();
  }
}

}  // namespace

int MpvBackend::teardownsRunning() {
  return gTeardownsRunning.load();
}

MpvBackend::MpvBackend() {
  // libmpv refuses to start unless numbers are formatted the C way; Qt sets the user's locale.
  if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0) {
    qWarning("MpvBackend: LC_NUMERIC was not \"C\"; setting it");
    std::setlocale(LC_NUMERIC, "C");
  }
  engine_ = createEngine();
}

std::unique_ptr<MpvBackend::Engine> MpvBackend::createEngine() {
  auto engine = std::make_unique<Engine>();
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
  // Every decoder refuses pictures past the limit (the still-picture check in open catches
  // pictures whose size only decoding reveals).
  const QByteArray maxPixels = "max_pixels=" + QByteArray::number(kMaxPicturePixels);
  mpv_set_option_string(handle.get(), "vd-lavc-o", maxPixels.constData());
  const QByteArray audioOutput = qgetenv("QUORVI_AUDIO_OUTPUT");
  if (!audioOutput.isEmpty()) {
    mpv_set_option_string(handle.get(), "ao", audioOutput.constData());
  }
  double volume = volumePropertyFor(outputPercent_);
  mpv_set_option(handle.get(), "volume", MPV_FORMAT_DOUBLE, &volume);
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
  mpv_hook_add(core, kOnLoadHook, "on_load", 0);
  if (!engine->midiStreams.registerWith(core)) {
    qWarning("MpvBackend: libmpv refused the MIDI stream protocol; MIDI files will not play");
  }
  // The position timer asks for the position several times every 10 ms. A synchronous property
  // read locks libmpv's core, which wakes its thread and waits for it: hundreds of thread
  // switches a second. Observed, a value is fetched once per change and arrives as an event.
  mpv_observe_property(core, kObserveTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  mpv_observe_property(core, kObserveEofReached, "eof-reached", MPV_FORMAT_FLAG);
  mpv_observe_property(core, kObserveDuration, "duration", MPV_FORMAT_DOUBLE);
  mpv_set_wakeup_callback(core, &MpvBackend::onWakeup, this);
  if (engine->render) {
    mpv_render_context_set_update_callback(engine->render.get(), &MpvBackend::onRenderUpdate, this);
  }
  return engine;
}

MpvBackend::~MpvBackend() {
  clearSurface();
  if (engine_) {
    tearDown(std::move(engine_), kTeardownBoundMs);
  }
}

mpv_handle* MpvBackend::mpv() const {
  return engine_ ? engine_->handle.get() : nullptr;
}

mpv_render_context* MpvBackend::renderContext() const {
  return engine_ ? engine_->render.get() : nullptr;
}

void MpvBackend::abandonEngine() {
  if (engine_) {
    tearDown(std::move(engine_), 0);
  }
  engine_.reset();
  clearSurface();
  resetFileState();
}

bool MpvBackend::ensureEngine() {
  if (!engine_) {
    engine_ = createEngine();
  }
  return engine_ != nullptr;
}

void MpvBackend::resetFileState() {
  surface_ = nullptr;
  rect_.reset();
  hasVideo_ = false;
  pictureSize_ = QSize();
  loaded_ = false;
  fileGone_ = false;
  haltedAt_.reset();
  playedUpTo_ = 0;
  atEnd_ = false;
  length_.reset();
  expectedPath_.clear();
  fileLoaded_ = false;
  idle_ = true;
  demuxPixels_ = 0;
  seekInFlightSince_.reset();
  timePos_.reset();
  eofReached_ = false;
  duration_.reset();
}

// --- callbacks from libmpv's threads: only post to the UI thread ---

void MpvBackend::onWakeup(void* self) {
  auto* backend = static_cast<MpvBackend*>(self);
  if (!backend->drainQueued_.exchange(true)) {
    QMetaObject::invokeMethod(
        &backend->context_, [backend] { backend->drainEvents(); }, Qt::QueuedConnection);
  }
}

void MpvBackend::onRenderUpdate(void* self) {
  auto* backend = static_cast<MpvBackend*>(self);
  if (!backend->renderQueued_.exchange(true)) {
    QMetaObject::invokeMethod(
        &backend->context_,
        [backend] {
          backend->renderQueued_ = false;
          if (backend->renderContext() != nullptr &&
              (mpv_render_context_update(backend->renderContext()) & MPV_RENDER_UPDATE_FRAME) != 0) {
            backend->renderFrame();
          }
        },
        Qt::QueuedConnection);
  }
}

// --- events ---

void MpvBackend::drainEvents() {
  drainQueued_ = false;
  pumpEvents();
}

// mpv_wait_event with a zero timeout only looks at this client's queue (and, for an observed
// property marked changed, asks the core once for its new value, which arrives as a later
// event); the call that finds the queue empty sleeps briefly in a timed wait, so it is not free.
void MpvBackend::pumpEvents() {
  if (!engine_) {
    return;
  }
  while (true) {
    const mpv_event* event = mpv_wait_event(mpv(), 0);
    if (event->event_id == MPV_EVENT_NONE) {
      return;
    }
    handleEvent(*event);
  }
}

void MpvBackend::handleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_HOOK: {
      // Every file libmpv is about to load passes here: only the file that was opened may load.
      const auto* hook = static_cast<const mpv_event_hook*>(event.data);
      const MpvString target(mpv_get_property_string(mpv(), "stream-open-filename"));
      if (target == nullptr || expectedPath_.isEmpty() || QByteArrayView(target.get()) != expectedPath_) {
        mpv_set_property_string(mpv(), "stream-open-filename", "");
      }
      mpv_hook_continue(mpv(), hook->id);
      break;
    }
    case MPV_EVENT_START_FILE:
      idle_ = false;
      break;
    case MPV_EVENT_FILE_LOADED: {
      fileLoaded_ = true;
      // Known from the container before the first frame is decoded.
      int64_t width = 0;
      int64_t height = 0;
      mpv_get_property(mpv(), "current-tracks/video/demux-w", MPV_FORMAT_INT64, &width);
      mpv_get_property(mpv(), "current-tracks/video/demux-h", MPV_FORMAT_INT64, &height);
      demuxPixels_ = qint64(width) * qint64(height);
      // Whether a sound that fails to start has samples at all, and at what rate. libmpv may
      // have let go of such a file already, and then every read fails; the rate is read last, so
      // when it is there, the file was still held for the reads before it.
      double seconds = 0;
      const bool durationRead = mpv_get_property(mpv(), "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0;
      int64_t rate = 0;
      loadedSoundRead_ =
          mpv_get_property(mpv(), "current-tracks/audio/demux-samplerate", MPV_FORMAT_INT64, &rate) >= 0;
      loadedSampleRate_ = int(std::clamp<int64_t>(rate, 0, std::numeric_limits<int>::max()));
      // No length known: not one sample.
      loadedEmpty_ = loadedSoundRead_ && (!durationRead || seconds <= 0) && width == 0;
      if (demuxPixels_ > kMaxPicturePixels) {
        // Stop before the decoder allocates frames of that size.
        const char* command[] = {"stop", nullptr};
        mpv_command(mpv(), command);
      }
      break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
      ++restarts_;
      seekInFlightSince_.reset();  // libmpv carried out the newest seek target
      break;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      ++endFiles_;
      fileLoaded_ = false;
      // An open file that libmpv ended by itself (its audio output failed while playing, say)
      // is over: the window sees its end and halts as at the end of the media.
      fileGone_ = loaded_;
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        endFileResult_ = end->error < 0 ? fromMpvError(end->error) : fromMpvError(MPV_ERROR_LOADING_FAILED);
      } else if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
        endFileResult_ = kErrorReference;
      } else {
        endFileResult_ = kResultOk;
      }
      break;
    }
    case MPV_EVENT_IDLE:
      idle_ = true;
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      handlePropertyChange(event.reply_userdata, *static_cast<const mpv_event_property*>(event.data));
      break;
    default:
      break;
  }
}

void MpvBackend::handlePropertyChange(quint64 id, const mpv_event_property& property) {
  // A property without a value (no file, or not known yet) comes with MPV_FORMAT_NONE.
  const bool isDouble = property.format == MPV_FORMAT_DOUBLE && property.data != nullptr;
  const bool isFlag = property.format == MPV_FORMAT_FLAG && property.data != nullptr;
  switch (id) {
    case kObserveTimePos: {
      const std::optional<double> now =
          isDouble ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      if (now != timePos_) {
        lastProgress_.start();
      }
      timePos_ = now;
      break;
    }
    case kObserveEofReached:
      eofReached_ = isFlag && *static_cast<const int*>(property.data) != 0;
      break;
    case kObserveDuration:
      duration_ = isDouble ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      break;
    default:
      break;
  }
}

template <typename Done>
bool MpvBackend::waitUntil(Done done, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (engine_ && !done()) {
    const qint64 remaining = deadline.remainingTime();
    if (remaining <= 0) {
      return false;
    }
    handleEvent(*mpv_wait_event(mpv(), double(remaining) / 1000.0));
  }
  return done();
}

// --- commands ---

// What the name is, by a look at it that reads nothing of it: kResultOk for a readable regular
// file. Permissions are asked of the system (stat, then an open that does not block), so a
// folder that may not be entered and a file that may not be read say so, for root too, whom
// the system lets through.
int MpvBackend::checkName(const QByteArray& path) {
  struct stat info {};
  if (path.contains('\0') || ::stat(path.constData(), &info) != 0) {
    return errno == EACCES ? kErrorAccessDenied : kErrorFileNotFound;
  }
  if (S_ISDIR(info.st_mode)) {
    return kErrorIsDirectory;
  }
  if (!S_ISREG(info.st_mode)) {
    return kErrorNotAFile;  // reading a pipe or a device could block forever
  }
  const int file = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (file < 0) {
    return errno == EACCES || errno == EPERM ? kErrorAccessDenied : kErrorFileNotFound;
  }
  ::close(file);
  return kResultOk;
}

int MpvBackend::open(const QString& fileName) {
  unload();
  if (!ensureEngine()) {
    return kErrorEngine;
  }
  if (fileName.isEmpty()) {
    return kErrorNoFileName;
  }
  // An absolute path is never read as a URL, a protocol or an option: "http://x" is the file
  // "x" in the folder "http:", "-x" a file named "-x". Only string operations: the name may
  // carry bytes that are not UTF-8 (see file_name.h).
  const QString path =
      QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : QDir::currentPath() + u'/' + fileName);
  if (const int checked = checkName(fileNameBytes(path)); checked != kResultOk) {
    return checked;
  }
  // Playlists and other references are known by their content, whatever their name; only a
  // local M3U playlist plays (its first local entry), an HLS index included in the refusal.
  if (const std::optional<ReferenceKind> reference = referenceKindOfFile(path)) {
    return kErrorReferenceBase + int(*reference);
  }
  // The name stays the playlist the user chose; only what loads is its entry.
  QString media = path;
  if (isLocalPlaylist(path)) {
    const std::optional<QString> entry = firstPlayableEntry(path);
    if (!entry) {
      return kErrorEmptyPlaylist;
    }
    media = *entry;
    if (const int checked = checkName(fileNameBytes(media)); checked != kResultOk) {
      return checked;
    }
  }
  if (isMultimediaMovie(media)) {
    return kErrorMultimediaMovie;
  }
  if (const std::optional<QSize> picture = stillPictureSizeOfFile(media);
      picture && qint64(picture->width()) * picture->height() > kMaxPicturePixels) {
    return kErrorPictureTooLarge;
  }

  // A MIDI file plays as the synthesizer's sound, served to libmpv under a private name.
  QString target = media;
  const bool midi = isMidiFile(media);
  if (midi) {
    const int prepared = prepareMidi(media, target);
    if (prepared != kResultOk) {
      return prepared;
    }
  }

  const QByteArray encoded = midi ? target.toUtf8() : fileNameBytes(target);
  expectedPath_ = encoded;
  setPaused(true);
  const quint64 endsBefore = endFiles_;
  const quint64 restartsBefore = restarts_;
  demuxPixels_ = 0;
  loadedSampleRate_ = 0;
  loadedEmpty_ = false;
  loadedSoundRead_ = false;
  const char* command[] = {"loadfile", encoded.constData(), "replace", nullptr};
  const int loadResult = mpv_command(mpv(), command);
  if (loadResult < 0) {
    expectedPath_.clear();
    return fromMpvError(loadResult);
  }
  // Loaded means: the file is open and halted at its start with its position known.
  bool settled =
      waitUntil([&] { return endFiles_ != endsBefore || (fileLoaded_ && restarts_ != restartsBefore); },
                kOpenTimeoutMs);
  if (settled && endFiles_ == endsBefore && !hasSelectedTrack()) {
    // Nothing of the file is left to play (its sound's output could not start): libmpv ends it
    // right after its start, and that end tells why.
    settled = waitUntil([&] { return endFiles_ != endsBefore; }, kCloseTimeoutMs);
  }
  if (!settled) {
    // The file did not load in time; whatever holds libmpv (a read that does not return) would
    // hold the next open too.
    abandonEngine();
    return kErrorTimeout;
  }
  if (endFiles_ != endsBefore) {
    const int result = demuxPixels_ > kMaxPicturePixels ? kErrorPictureTooLarge
                       : endFileResult_ != kResultOk    ? whyNoOutput(endFileResult_, media)
                                                        : fromMpvError(MPV_ERROR_LOADING_FAILED);
    loaded_ = true;  // whatever libmpv holds now (a playlist's next entry, a slow file) goes
    unload();
    return result;
  }
  loaded_ = true;
  fileGone_ = false;
  haltedAt_ = 0;
  playedUpTo_ = 0;
  atEnd_ = false;
  length_.reset();
  surface_ = nullptr;
  rect_.reset();
  refreshClock();
  // libmpv's duration of a raw stream is the container's guess from the bit rate; the scan
  // measures such a stream instead. A MIDI file's sound has the tempo map's exact length.
  if (const std::optional<qint64> scannedMs = midi ? std::nullopt : scannedStreamDurationMs(media)) {
    length_ = toMilliseconds(double(*scannedMs) / 1000.0);
  } else {
    // Read once here: an observed duration may still be the previous file's until its event comes.
    double seconds = 0;
    if (mpv_get_property(mpv(), "duration", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
      length_ = toMilliseconds(seconds);
    }
  }
  learnVideo();
  if (hasAudioTrack() && !hasAudioOutput()) {
    // libmpv drops the sound of a file whose output cannot start and would sit at the start
    // for ever, looking as if it played. Say so instead, and why where the file tells: a sound
    // without a single sample, or a sample rate no output plays, start no output either.
    unload();
    return whyNoOutput(kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED, media);
  }
  return kResultOk;
}

void MpvBackend::learnVideo() {
  hasVideo_ = false;
  pictureSize_ = QSize();
  int64_t trackId = 0;
  if (renderContext() == nullptr ||
      mpv_get_property(mpv(), "current-tracks/video/id", MPV_FORMAT_INT64, &trackId) < 0) {
    return;
  }
  hasVideo_ = true;
  int64_t width = 0;
  int64_t height = 0;
  if (mpv_get_property(mpv(), "video-params/dw", MPV_FORMAT_INT64, &width) < 0 ||
      mpv_get_property(mpv(), "video-params/dh", MPV_FORMAT_INT64, &height) < 0) {
    mpv_get_property(mpv(), "current-tracks/video/demux-w", MPV_FORMAT_INT64, &width);
    mpv_get_property(mpv(), "current-tracks/video/demux-h", MPV_FORMAT_INT64, &height);
  }
  pictureSize_ = QSize(int(width), int(height));
}

bool MpvBackend::hasAudioTrack() const {
  int64_t count = 0;
  mpv_get_property(mpv(), "track-list/count", MPV_FORMAT_INT64, &count);
  for (int64_t i = 0; i < count; ++i) {
    const QByteArray name = "track-list/" + QByteArray::number(i) + "/type";
    const MpvString type(mpv_get_property_string(mpv(), name.constData()));
    if (type != nullptr && std::strcmp(type.get(), "audio") == 0) {
      return true;
    }
  }
  return false;
}

int MpvBackend::whyNoOutput(int result, const QString& media) const {
  if (result != kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED) {
    return result;
  }
  bool empty = loadedEmpty_;
  int sampleRate = loadedSampleRate_;
  if (!loadedSoundRead_) {
    if (const std::optional<SoundTrackFacts> facts = readSoundTrackFacts(media)) {
      empty = !facts->hasSamples && demuxPixels_ == 0;
      sampleRate = facts->sampleRate;
    }
  }
  if (empty) {
    return kErrorNoMediaData;
  }
  if (sampleRate > 0 && sampleRate < kMinSampleRate) {
    return kErrorSampleRate;
  }
  return result;
}

bool MpvBackend::hasSelectedTrack() const {
  int64_t id = 0;
  return mpv_get_property(mpv(), "current-tracks/audio/id", MPV_FORMAT_INT64, &id) >= 0 ||
         mpv_get_property(mpv(), "current-tracks/video/id", MPV_FORMAT_INT64, &id) >= 0;
}

bool MpvBackend::hasAudioOutput() const {
  const MpvString output(mpv_get_property_string(mpv(), "current-ao"));
  return output != nullptr && output.get()[0] != '\0';
}

int MpvBackend::prepareMidi(const QString& path, QString& target) {
  soundFont_ = soundFontPath();
  if (!QFileInfo(soundFont_).isFile()) {
    return kErrorSoundFontMissing;
  }
  MidiParseResult parsed = readMidiFile(path);
  switch (parsed.error) {
    case MidiError::None:
      break;
    case MidiError::NotMidi:
      return kMpvErrorBase - MPV_ERROR_UNKNOWN_FORMAT;
    case MidiError::Damaged:
      return kErrorMidiDamaged;
    case MidiError::NoTracks:
      return kErrorMidiNoTracks;
    case MidiError::TimeBase:
      return kErrorMidiTimeBase;
    case MidiError::TooLarge:
      return kErrorMidiTooLarge;
    case MidiError::Unreadable:
      return kErrorMidiUnreadable;
  }
  std::unique_ptr<MidiRenderer> renderer = MidiRenderer::create(std::move(parsed.song), soundFont_);
  if (!renderer) {
    return kErrorSoundFontUnreadable;
  }
  target = engine_->midiStreams.handOver(std::move(renderer));
  return kResultOk;
}

int MpvBackend::unload() {
  if (engine_) {
    engine_->midiStreams.withdraw();
  }
  clearSurface();
  surface_ = nullptr;
  rect_.reset();
  hasVideo_ = false;
  pictureSize_ = QSize();
  if (!loaded_ || !engine_) {
    return kResultOk;
  }
  loaded_ = false;
  fileGone_ = false;
  haltedAt_.reset();
  playedUpTo_ = 0;
  atEnd_ = false;
  length_.reset();
  expectedPath_.clear();
  seekInFlightSince_.reset();
  const char* command[] = {"stop", nullptr};
  const int result = mpv_command(mpv(), command);
  // Wait for the file to be gone, so its last events do not reach the next open. An instance
  // that cannot let go of its file (a read that never returns) is not waited for: the next
  // open starts a fresh one.
  if (!waitUntil([this] { return idle_; }, kStopBoundMs)) {
    abandonEngine();
    return kResultOk;
  }
  fileLoaded_ = false;
  timePos_.reset();
  eofReached_ = false;
  duration_.reset();
  return fromMpvError(result);
}

int MpvBackend::close() {
  if (!engine_ && !loaded_) {
    return kResultOk;
  }
  return unload();
}

int MpvBackend::setPaused(bool paused) {
  int flag = paused ? 1 : 0;
  return fromMpvError(mpv_set_property(mpv(), "pause", MPV_FORMAT_FLAG, &flag));
}

int MpvBackend::seekTo(qint32 ms) {
  const int paused = setPaused(true);
  if (paused != kResultOk) {
    return paused;
  }
  const MediaQuery end = length();
  // Halted after a seek, libmpv's clock can lag the target by the audio output's buffer, and
  // near the end libmpv may already flag the end of the data (all of it sits in the output's
  // buffer, unplayed): neither is where the media stands. The target is, also while libmpv is
  // still on its way there.
  haltedAt_ = end.result == kResultOk ? std::min(ms, end.value) : ms;
  atEnd_ = false;
  const int result = runSeek(ms, kSeekWaitMs);
  if (result == kResultOk) {
    refreshClock();
  }
  return result;
}

int MpvBackend::runSeek(qint32 ms, int waitMs) {
  // A seek still in flight is replaced by this one (libmpv keeps only the newest target) and
  // not waited for again: a drag that seeks on every mouse move never piles up waits.
  pumpEvents();
  if (seekInFlightSince_ && restarts_ != *seekInFlightSince_) {
    seekInFlightSince_.reset();
  }
  const bool inFlight = seekInFlightSince_.has_value();
  const quint64 restartsBefore = restarts_;
  const QByteArray target = QByteArray::number(ms / 1000.0, 'f', 3);
  const char* command[] = {"seek", target.constData(), "absolute+exact", nullptr};
  const int result = mpv_command(mpv(), command);
  if (result < 0) {
    return fromMpvError(result);
  }
  if (inFlight) {
    return kErrorSeekPending;
  }
  // The seek is carried out on libmpv's thread; the position is right once playback restarted.
  // What does not finish in the bound finishes later, without holding the window.
  if (!waitUntil([&] { return restarts_ != restartsBefore || !fileLoaded_; }, waitMs)) {
    seekInFlightSince_ = restartsBefore;
    return kErrorSeekPending;
  }
  return kResultOk;
}

bool MpvBackend::reachedEnd() {
  if (fileGone_) {
    atEnd_ = true;
  }
  if (atEnd_ || !eofReached_) {
    return atEnd_;
  }
  // The end of the data is flagged once the output has played its last sample; with keep-open
  // libmpv then pauses itself. A flag left from a halted seek near the end is not the end until
  // libmpv has paused on it. Read only in the last moments of a file, so it costs nothing on the
  // ordinary tick.
  int paused = 0;
  if (mpv_get_property(mpv(), "pause", MPV_FORMAT_FLAG, &paused) >= 0 && paused != 0) {
    atEnd_ = true;
  }
  return atEnd_;
}

int MpvBackend::halt() {
  if (!loaded_) {
    return kResultNoDevice;
  }
  if (haltedAt_) {
    return setPaused(true);
  }
  // Asked before our own pause, which would hide libmpv's pause at the end.
  const bool ended = reachedEnd();
  const int result = setPaused(true);
  if (result != kResultOk) {
    return result;
  }
  if (ended) {
    haltedAt_ = length().value;
  } else if (!reportedSinceResume_) {
    // Halted again before anyone asked where it stood (a play and a pause in one handler):
    // it stands where it resumed, whatever libmpv's clock made of the last few milliseconds.
    haltedAt_ = playedUpTo_;
  } else {
    refreshClock();
    const MediaQuery where = clockPosition();
    if (where.result == kResultOk) {
      haltedAt_ = where.value;
    }
  }
  return result;
}

int MpvBackend::play(std::optional<qint32> from) {
  if (!loaded_) {
    return kResultNoDevice;
  }
  if (from) {
    const int sought = seekTo(std::max(*from, 0));
    // A seek still on its way is no reason not to play: libmpv plays from its target.
    if (sought != kResultOk && sought != kErrorSeekPending) {
      return sought;
    }
  }
  const int result = setPaused(false);
  lastProgress_.start();
  if (result != kResultOk || !haltedAt_) {
    return result;
  }
  const qint32 resumeAt = *std::exchange(haltedAt_, std::nullopt);
  playedUpTo_ = resumeAt;
  reportedSinceResume_ = false;
  atEnd_ = false;
  // After a halted seek close to the end, libmpv has put the rest of the file into the output's
  // buffer without starting the output and flagged the end: resumed like that it would pause at
  // once and the rest would never be heard. Seeking again while playing refills and starts the
  // output.
  const qint32 end = length().value;
  if (end - resumeAt < kNearEndMs) {
    refreshClock();  // the flag may have come after the seek's own read
  }
  if (eofReached_ && resumeAt < end && !seekInFlightSince_) {
    runSeek(resumeAt, kSeekWaitMs);
    refreshClock();
  }
  return result;
}

int MpvBackend::pause() {
  return halt();
}

int MpvBackend::stop() {
  return halt();
}

int MpvBackend::seek(qint32 ms) {
  return loaded_ ? seekTo(std::max(ms, 0)) : kResultNoDevice;
}

int MpvBackend::seekToStart() {
  return loaded_ ? seekTo(0) : kResultNoDevice;
}

MediaQuery MpvBackend::length() {
  if (!loaded_) {
    return {kResultNoDevice, 0};
  }
  // A file's length is fixed once it is loaded; the window asks for it on every tick.
  if (!length_) {
    if (duration_) {
      length_ = toMilliseconds(*duration_);
      return {kResultOk, *length_};
    }
    double seconds = 0;
    const int result = mpv_get_property(mpv(), "duration", MPV_FORMAT_DOUBLE, &seconds);
    if (result < 0) {
      return {fromMpvError(result), 0};
    }
    length_ = toMilliseconds(seconds);
  }
  return {kResultOk, *length_};
}

MediaQuery MpvBackend::position() {
  if (!loaded_) {
    return {kResultNoDevice, 0};
  }
  // The observed values are as fresh as the last drain of libmpv's events, which the wakeup
  // callback queues whenever libmpv has news. Draining here would not pay: with nothing queued,
  // mpv_wait_event(…, 0) still enters a timed wait on a condition variable, a futex sleep of
  // about 50 µs (the timer slack) on every call.
  if (haltedAt_) {
    return {kResultOk, *haltedAt_};
  }
  // At the end the position is the length exactly: the last frame's time may fall short of it.
  if (reachedEnd()) {
    return length();
  }
  if (playbackStalled()) {
    // The file's data stopped coming (a network share that does not answer): playing on would
    // look like playing for ever. The file is given up, and so is the instance that waits for
    // it, so the next open works at once.
    abandonEngine();
    return {kResultFileLost, 0};
  }
  return clockPosition();
}

bool MpvBackend::playbackStalled() {
  const auto stalled = [this] {
    return loaded_ && !haltedAt_ && !atEnd_ && !eofReached_ && !seekInFlightSince_ &&
           lastProgress_.isValid() && lastProgress_.hasExpired(kStallBoundMs);
  };
  if (!stalled()) {
    return false;
  }
  // The events may only not have been drained yet (the window was busy): look once more.
  pumpEvents();
  return stalled();
}

void MpvBackend::refreshClock() {
  // Events still queued may carry values fetched before the command; take them first, so what
  // is read now is not overwritten by them.
  pumpEvents();
  double seconds = 0;
  if (mpv_get_property(mpv(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0) {
    timePos_ = seconds;
  } else {
    timePos_.reset();
  }
  int atEnd = 0;
  mpv_get_property(mpv(), "eof-reached", MPV_FORMAT_FLAG, &atEnd);
  eofReached_ = atEnd != 0;
}

MediaQuery MpvBackend::clockPosition() {
  if (!timePos_) {
    return {fromMpvError(MPV_ERROR_PROPERTY_UNAVAILABLE), 0};
  }
  qint32 ms = toMilliseconds(*timePos_);
  // Only the end itself reports the length: a clock that rounds up to it a moment early must
  // not end playback before the last sample was heard.
  const MediaQuery end = length();
  if (end.result == kResultOk) {
    ms = std::min(ms, std::max(end.value - 1, 0));
  }
  // libmpv's clock is the time of the last sample handed to the output minus the output's
  // delay, and the delay is estimated afresh whenever the output starts (after a pause or a
  // halted seek): for the first moments it counts the whole buffer as unplayed and the clock
  // runs up to a buffer behind the place playing resumed from. Playing never goes backwards.
  ms = std::max(ms, playedUpTo_);
  playedUpTo_ = ms;
  reportedSinceResume_ = true;
  return {kResultOk, ms};
}

int MpvBackend::setTimeFormat(int format) {
  return format == kTimeFormatMilliseconds ? kResultOk : kResultUnsupportedTimeFormat;
}

// --- video ---

int MpvBackend::setVideoSurface(VideoSurface* surface) {
  if (!loaded_ || !hasVideo_) {
    return kResultNoVideo;
  }
  if (surface != surface_) {
    clearSurface();
    surface_ = surface;
  }
  renderFrame();
  return kResultOk;
}

int MpvBackend::setVideoRect(const QRect& rect) {
  if (!loaded_ || !hasVideo_) {
    return kResultNoVideo;
  }
  if (surface_ != nullptr && rect_ != rect) {
    surface_->clearVideoFrame();
  }
  rect_ = rect;
  renderFrame();
  return kResultOk;
}

QRect MpvBackend::targetRect() const {
  return rect_.value_or(QRect(QPoint(0, 0), pictureSize_));
}

void MpvBackend::clearSurface() {
  if (surface_ != nullptr) {
    surface_->clearVideoFrame();
  }
}

void MpvBackend::renderFrame() {
  if (renderContext() == nullptr || !loaded_) {
    return;
  }
  const QRect target = targetRect();
  const bool drawable = surface_ != nullptr && hasVideo_ && target.width() > 0 && target.height() > 0 &&
                        target.width() <= kMaxRenderSide && target.height() <= kMaxRenderSide;
  int noWait = 0;
  if (!drawable) {
    // libmpv waits for each frame to be taken; with nowhere to show it, take it unseen.
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(renderContext(), params);
    return;
  }
  int size[2] = {target.width(), target.height()};
  const qsizetype stride =
      (qsizetype(target.width()) * 4 + kRenderAlignment - 1) / kRenderAlignment * kRenderAlignment;
  const qsizetype bytes = stride * target.height();
  auto* pixels = static_cast<uchar*>(std::aligned_alloc(kRenderAlignment, size_t(bytes)));
  if (pixels == nullptr) {
    return;
  }
  size_t strideParam = size_t(stride);
  // "bgr0" is QImage::Format_RGB32's byte order on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel format below assumes little-endian");
  char format[] = "bgr0";
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, size},
      {MPV_RENDER_PARAM_SW_FORMAT, format},
      {MPV_RENDER_PARAM_SW_STRIDE, &strideParam},
      {MPV_RENDER_PARAM_SW_POINTER, pixels},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noWait},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_render(renderContext(), params) < 0) {
    std::free(pixels);
    return;
  }
  // The fourth byte is left undefined by libmpv; Format_RGB32 wants it opaque.
  for (int y = 0; y < target.height(); ++y) {
    auto* row = reinterpret_cast<quint32*>(pixels + y * stride);
    for (int x = 0; x < target.width(); ++x) {
      row[x] |= 0xFF000000u;
    }
  }
  const QImage frame(pixels, target.width(), target.height(), stride, QImage::Format_RGB32, &std::free,
                     pixels);
  surface_->showVideoFrame(frame, target);
}

// --- volume ---

// libmpv's `volume` property is cubic in amplitude: the gain applied to the samples is
// (volume / 100)³. The output level is linear in amplitude, so it goes through the cube root.
double MpvBackend::volumePropertyFor(double percent) {
  return 100.0 * std::cbrt(std::clamp(percent, 0.0, 100.0) / 100.0);
}

double MpvBackend::percentForVolumeProperty(double volume) {
  return 100.0 * std::pow(std::max(volume, 0.0) / 100.0, 3.0);
}

bool MpvBackend::setOutputVolume(double percent) {
  double volume = volumePropertyFor(percent);
  if (engine_ && mpv_set_property(mpv(), "volume", MPV_FORMAT_DOUBLE, &volume) < 0) {
    return false;
  }
  // A fresh instance (after an abandoned one) starts with it.
  outputPercent_ = std::clamp(percent, 0.0, 100.0);
  return true;
}

double MpvBackend::outputVolume() const {
  double volume = 0;
  if (!engine_) {
    return outputPercent_;
  }
  if (mpv_get_property(mpv(), "volume", MPV_FORMAT_DOUBLE, &volume) < 0) {
    return 0;
  }
  return percentForVolumeProperty(volume);
}

// --- texts ---

QString MpvBackend::errorText(int code) const {
  struct Text {
    int code;
    const char* text;
  };
  static constexpr Text kTexts[] = {
      {kResultNoDevice, kNoDeviceOpenText},
      {kResultUnsupportedTimeFormat, "Das Zeitformat wird nicht unterstützt."},
      {kResultNoVideo, "Die Mediendatei enthält kein Bild."},
      {kErrorEngine, "Die Wiedergabe-Bibliothek konnte nicht gestartet werden."},
      {kErrorNoFileName, "Es wurde kein Dateiname angegeben."},
      {kErrorFileNotFound, "Die angegebene Datei wurde nicht gefunden. Pfad und Dateinamen überprüfen."},
      {kErrorIsDirectory, "Der angegebene Name bezeichnet ein Verzeichnis, keine Datei."},
      {kErrorNotAFile, "Der angegebene Name bezeichnet keine gewöhnliche Datei."},
      {kErrorTimeout, "Die Datei konnte nicht rechtzeitig geladen werden."},
      {kErrorReference, "Die Datei verweist nur auf andere Medien; solche Verweise werden nicht verfolgt."},
      {kErrorEmptyPlaylist, "Die Wiedergabeliste enthält keinen abspielbaren Eintrag."},
      {kErrorMultimediaMovie, "Multimedia-Movie-Dateien (MMM) werden nicht unterstützt."},
      {kResultFileLost,
       "Die Datei antwortet nicht mehr (ihre Daten kommen nicht an); die Wiedergabe wurde abgebrochen."},
      {kErrorSeekPending, "Die Suche nach der Position ist noch nicht abgeschlossen."},
      {kErrorAccessDenied, "Der Zugriff auf die Datei wurde verweigert. Die Zugriffsrechte überprüfen."},
      {kErrorPictureTooLarge, "Das Bild der Datei ist zu groß, um es wiederzugeben."},
      {kErrorNoMediaData, "Die Datei enthält keine abspielbaren Daten."},
      {kErrorSampleRate, "Die Abtastrate der Tonspur ist zu niedrig, um sie wiederzugeben."},
      {kErrorReferenceBase + int(ReferenceKind::kPls),
       "Die Datei ist eine PLS-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kAsx),
       "Die Datei ist eine ASX-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kWpl),
       "Die Datei ist eine WPL-Wiedergabeliste. Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kAsfReference),
       "Die Datei ist ein ASF-Verweis auf andere Medien. Quorvi folgt solchen Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kHls),
       "Die Datei ist eine HLS-Wiedergabeliste (Streaming-Index). Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kEdl),
       "Die Datei ist eine Schnittliste (EDL). Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kCue),
       "Die Datei ist ein Cue-Sheet. Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kFfconcat),
       "Die Datei ist eine ffconcat-Liste. Quorvi folgt ihren Verweisen nicht."},
      {kErrorReferenceBase + int(ReferenceKind::kSdp),
       "Die Datei ist eine Sitzungsbeschreibung (SDP) eines Netzwerk-Streams. Quorvi folgt ihr nicht."},
      {kErrorMidiDamaged, "Die MIDI-Datei ist beschädigt."},
      {kErrorMidiNoTracks, "Die MIDI-Datei enthält keine Spur."},
      {kErrorMidiTimeBase, "Die MIDI-Datei gibt keine gültige Zeitbasis an."},
      {kErrorMidiTooLarge, "Die MIDI-Datei ist zu groß."},
      {kErrorMidiUnreadable, "Die MIDI-Datei konnte nicht gelesen werden."},
      {kMpvErrorBase - MPV_ERROR_NOMEM, "Nicht genügend Arbeitsspeicher."},
      {kMpvErrorBase - MPV_ERROR_INVALID_PARAMETER, "Ungültiger Parameter."},
      {kMpvErrorBase - MPV_ERROR_PROPERTY_UNAVAILABLE, "Der Wert ist zurzeit nicht verfügbar."},
      {kMpvErrorBase - MPV_ERROR_COMMAND, "Der Befehl konnte nicht ausgeführt werden."},
      {kMpvErrorBase - MPV_ERROR_LOADING_FAILED, "Die Datei konnte nicht geladen werden."},
      {kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED, "Die Audioausgabe konnte nicht gestartet werden."},
      {kMpvErrorBase - MPV_ERROR_VO_INIT_FAILED, "Die Videoausgabe konnte nicht gestartet werden."},
      {kMpvErrorBase - MPV_ERROR_NOTHING_TO_PLAY, "Die Datei enthält weder Audio- noch Videodaten."},
      {kMpvErrorBase - MPV_ERROR_UNKNOWN_FORMAT, "Das Dateiformat wurde nicht erkannt."},
      {kMpvErrorBase - MPV_ERROR_UNSUPPORTED, "Die Datei wird nicht unterstützt."},
  };
  if (code == kErrorSoundFontMissing || code == kErrorSoundFontUnreadable) {
    const char* text = code == kErrorSoundFontMissing ? "Die SoundFont-Datei %1 wurde nicht gefunden."
                                                      : "Die SoundFont-Datei %1 konnte nicht geladen werden.";
    return QString::fromUtf8(text).arg(soundFont_);
  }
  for (const Text& text : kTexts) {
    if (text.code == code) {
      return QString::fromUtf8(text.text);
    }
  }
  return QString::fromUtf8(kUnknownErrorText);
}

MediaTags MpvBackend::tags() const {
  if (mpv() == nullptr || !loaded_) {
    return {};
  }
  const auto tag = [this](const char* property) {
    const MpvString value(mpv_get_property_string(mpv(), property));
    return value ? QString::fromUtf8(value.get()) : QString();
  };
  return MediaTags{.title = tag("metadata/by-key/title"),
                   .artist = tag("metadata/by-key/artist"),
                   .album = tag("metadata/by-key/album")};
}
