// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_backend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMetaObject>
#include <QtDebug>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "playback/bounded_work.h"
#include "playback/error_texts.h"
#include "playback/file_name.h"
#include "playback/midi_renderer.h"
#include "playback/mpv_properties.h"
#include "playback/sound_track_facts.h"
#include "playback/stream_duration.h"
#include "playback/video_renderer.h"
#include "playback/video_surface.h"

namespace {

namespace prop = mpv_property;

constexpr int kCloseTimeoutMs = 2000;
// Within this distance of the end a halted seek may have put all the rest into the output.
constexpr qint32 kNearEndMs = 2000;
// The longest one wait for libmpv's events lasts, so the waits look at the file's reads often.
constexpr double kEventWaitSliceSeconds = 0.05;

qint32 toMilliseconds(double seconds) {
  const double ms = std::round(seconds * 1000.0);
  return static_cast<qint32>(std::clamp(ms, 0.0, double(std::numeric_limits<qint32>::max())));
}

int fromMpvError(int error) {
  return error < 0 ? MpvBackend::kMpvErrorBase - error : MediaBackend::kResultOk;
}

}  // namespace

int MpvBackend::teardownsRunning() {
  return mpvEngineTeardownsRunning();
}

MpvBackend::MpvBackend(int readBoundMs) : readBoundMs_(readBoundMs) {
  // libmpv refuses to start unless numbers are formatted the C way; Qt sets the user's locale.
  if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0) {
    qWarning("MpvBackend: LC_NUMERIC was not \"C\"; setting it");
    std::setlocale(LC_NUMERIC, "C");
  }
  engine_ = createEngine();
}

MpvBackend::~MpvBackend() {
  clearSurface();
  // An instance waiting for a read of a slow or stalled share would only hold the exit.
  const bool waitingForTheFile =
      file_.reads != nullptr && file_.reads->pendingFor(ReadWatch::now()) >= kSlowReadMs;
  tearDownMpvEngine(std::move(engine_), waitingForTheFile ? 0 : kTeardownBoundMs);
}

std::unique_ptr<MpvEngine> MpvBackend::createEngine() {
  return createMpvEngine({.volumeProperty = volumePropertyFor(outputPercent_),
                          .onWakeup = &MpvBackend::onWakeup,
                          .onRenderUpdate = &MpvBackend::onRenderUpdate,
                          .context = this},
                         kMaxPicturePixels);
}

mpv_handle* MpvBackend::mpv() const {
  return engine_ ? engine_->handle.get() : nullptr;
}

mpv_render_context* MpvBackend::renderContext() const {
  return engine_ ? engine_->render.get() : nullptr;
}

void MpvBackend::abandonEngine() {
  tearDownMpvEngine(std::move(engine_), 0);
  engine_.reset();
  forgetFile();
  idle_ = true;
}

bool MpvBackend::ensureEngine() {
  if (!engine_) {
    engine_ = createEngine();
  }
  return engine_ != nullptr;
}

void MpvBackend::forgetFile() {
  clearSurface();
  file_ = {};
}

bool MpvBackend::readStalled() const {
  return file_.reads != nullptr && file_.reads->pendingFor(ReadWatch::now()) >= readBoundMs_;
}

MediaQuery MpvBackend::fileLost() {
  // Playing on would look like playing for ever. The file is given up, and so is the instance
  // that waits for it, so the next open works at once.
  abandonEngine();
  return {kResultFileLost, 0};
}

template <typename T, typename Work>
std::optional<T> MpvBackend::readBounded(Work work) const {
  return bounded_work::resultWithin<T>(std::move(work), std::chrono::milliseconds(readBoundMs_));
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
      const MpvString target(mpv_get_property_string(mpv(), prop::kStreamOpenFilename));
      if (target == nullptr || file_.expectedPath.isEmpty() ||
          QByteArrayView(target.get()) != file_.expectedPath) {
        mpv_set_property_string(mpv(), prop::kStreamOpenFilename, "");
      }
      mpv_hook_continue(mpv(), hook->id);
      break;
    }
    case MPV_EVENT_START_FILE:
      idle_ = false;
      break;
    case MPV_EVENT_FILE_LOADED: {
      file_.fileLoaded = true;
      // Known from the container before the first frame is decoded.
      int64_t width = 0;
      int64_t height = 0;
      mpv_get_property(mpv(), prop::kVideoDemuxWidth, MPV_FORMAT_INT64, &width);
      mpv_get_property(mpv(), prop::kVideoDemuxHeight, MPV_FORMAT_INT64, &height);
      file_.demuxPixels = qint64(width) * qint64(height);
      // Whether a sound that fails to start has samples at all, and at what rate. libmpv may
      // have let go of such a file already, and then every read fails; the rate is read last, so
      // when it is there, the file was still held for the reads before it.
      double seconds = 0;
      const bool durationRead = mpv_get_property(mpv(), prop::kDuration, MPV_FORMAT_DOUBLE, &seconds) >= 0;
      int64_t rate = 0;
      file_.soundRead = mpv_get_property(mpv(), prop::kAudioSampleRate, MPV_FORMAT_INT64, &rate) >= 0;
      file_.sampleRate = int(std::clamp<int64_t>(rate, 0, std::numeric_limits<int>::max()));
      // No length known: not one sample.
      file_.empty = file_.soundRead && (!durationRead || seconds <= 0) && width == 0;
      if (file_.demuxPixels > kMaxPicturePixels) {
        // Stop before the decoder allocates frames of that size.
        const char* command[] = {prop::kStopCommand, nullptr};
        mpv_command(mpv(), command);
      }
      break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
      ++restarts_;
      file_.seekInFlightSince.reset();  // libmpv carried out the newest seek target
      break;
    case MPV_EVENT_END_FILE: {
      const auto* end = static_cast<const mpv_event_end_file*>(event.data);
      ++endFiles_;
      file_.fileLoaded = false;
      // An open file that libmpv ended by itself (its audio output failed while playing, say)
      // is over: the window sees its end and halts as at the end of the media.
      file_.gone = file_.loaded;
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
    case mpv_reply::kTimePos:
      file_.timePos = isDouble ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      reportPosition();
      break;
    case mpv_reply::kEofReached:
      file_.eofReached = isFlag && *static_cast<const int*>(property.data) != 0;
      break;
    case mpv_reply::kDuration:
      file_.duration = isDouble ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      break;
    default:
      break;
  }
}

void MpvBackend::reportPosition() {
  if (file_.loaded && file_.timePos) {
    file_.clock.report(toMilliseconds(*file_.timePos), ReadWatch::now());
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
    handleEvent(*mpv_wait_event(mpv(), std::min(double(remaining) / 1000.0, kEventWaitSliceSeconds)));
  }
  return done();
}

// --- commands ---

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
  std::optional<OpenCheck> check =
      readBounded<OpenCheck>([path] { return checkBeforeOpen(path, kMaxPicturePixels); });
  if (!check) {
    return kResultFileLost;  // the file's first bytes never came
  }
  if (check->result != kResultOk) {
    soundFont_ = check->soundFont;
    return check->result;
  }
  QString target;
  if (const int prepared = prepareTarget(*check, target); prepared != kResultOk) {
    return prepared;
  }
  const QString media = check->media;
  const bool midi = check->midi;

  file_.expectedPath = target.toUtf8();
  setPaused(true);
  const quint64 endsBefore = endFiles_;
  const quint64 restartsBefore = restarts_;
  const QByteArray encoded = file_.expectedPath;
  const char* command[] = {prop::kLoadFileCommand, encoded.constData(), "replace", nullptr};
  const int loadResult = mpv_command(mpv(), command);
  if (loadResult < 0) {
    forgetFile();
    return fromMpvError(loadResult);
  }
  // Loaded means: the file is open and halted at its start with its position known.
  const auto loadedOrEnded = [&] {
    return endFiles_ != endsBefore || (file_.fileLoaded && restarts_ != restartsBefore) || readStalled();
  };
  bool settled = waitUntil(loadedOrEnded, kOpenTimeoutMs);
  if (settled && !readStalled() && endFiles_ == endsBefore && !hasSelectedTrack()) {
    // Nothing of the file is left to play (its sound's output could not start): libmpv ends it
    // right after its start, and that end tells why.
    settled = waitUntil([&] { return endFiles_ != endsBefore || readStalled(); }, kCloseTimeoutMs);
  }
  if (readStalled()) {
    abandonEngine();
    return kResultFileLost;
  }
  if (!settled) {
    // The file did not load in time; whatever holds libmpv (a read that does not return) would
    // hold the next open too.
    abandonEngine();
    return kErrorTimeout;
  }
  if (endFiles_ != endsBefore) {
    const int result = file_.demuxPixels > kMaxPicturePixels ? kErrorPictureTooLarge
                       : endFileResult_ != kResultOk         ? whyNoOutput(endFileResult_, media)
                                                             : fromMpvError(MPV_ERROR_LOADING_FAILED);
    file_.loaded = true;  // whatever libmpv holds now (a playlist's next entry, a slow file) goes
    unload();
    return result;
  }
  file_.loaded = true;
  file_.gone = false;
  file_.clock.haltAt(0);
  refreshClock();
  // libmpv's duration of a raw stream is the container's guess from the bit rate; the scan
  // measures such a stream instead. A MIDI file's sound has the tempo map's exact length.
  std::optional<qint64> scannedMs;
  if (!midi) {
    const std::optional<std::optional<qint64>> scan =
        readBounded<std::optional<qint64>>([media] { return scannedStreamDurationMs(media); });
    if (!scan) {
      return fileLost().result;
    }
    scannedMs = *scan;
  }
  if (scannedMs) {
    file_.clock.setLength(toMilliseconds(double(*scannedMs) / 1000.0));
  } else {
    // Read once here: an observed duration may still be the previous file's until its event comes.
    double seconds = 0;
    if (mpv_get_property(mpv(), prop::kDuration, MPV_FORMAT_DOUBLE, &seconds) >= 0) {
      file_.clock.setLength(toMilliseconds(seconds));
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

int MpvBackend::prepareTarget(OpenCheck& check, QString& target) {
  if (!check.midi) {
    file_.reads = std::make_shared<ReadWatch>();
    target = engine_->files.handOver(fileNameBytes(check.media), file_.reads);
    return kResultOk;
  }
  // A MIDI file plays as the synthesizer's sound, served to libmpv under a private name.
  soundFont_ = check.soundFont;
  std::unique_ptr<MidiRenderer> renderer = MidiRenderer::create(std::move(check.song), soundFont_);
  if (!renderer) {
    return kErrorSoundFontUnreadable;
  }
  target = engine_->midiStreams.handOver(std::move(renderer));
  return kResultOk;
}

void MpvBackend::learnVideo() {
  file_.hasVideo = false;
  file_.pictureSize = QSize();
  int64_t trackId = 0;
  if (renderContext() == nullptr ||
      mpv_get_property(mpv(), prop::kVideoTrackId, MPV_FORMAT_INT64, &trackId) < 0) {
    return;
  }
  file_.hasVideo = true;
  int64_t width = 0;
  int64_t height = 0;
  if (mpv_get_property(mpv(), prop::kVideoWidth, MPV_FORMAT_INT64, &width) < 0 ||
      mpv_get_property(mpv(), prop::kVideoHeight, MPV_FORMAT_INT64, &height) < 0) {
    mpv_get_property(mpv(), prop::kVideoDemuxWidth, MPV_FORMAT_INT64, &width);
    mpv_get_property(mpv(), prop::kVideoDemuxHeight, MPV_FORMAT_INT64, &height);
  }
  file_.pictureSize = QSize(int(width), int(height));
}

bool MpvBackend::hasAudioTrack() const {
  int64_t count = 0;
  mpv_get_property(mpv(), prop::kTrackCount, MPV_FORMAT_INT64, &count);
  for (int64_t i = 0; i < count; ++i) {
    const QByteArray name = QString::fromLatin1(prop::kTrackTypeFormat).arg(i).toLatin1();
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
  bool empty = file_.empty;
  int sampleRate = file_.sampleRate;
  if (!file_.soundRead) {
    const std::optional<std::optional<SoundTrackFacts>> facts =
        readBounded<std::optional<SoundTrackFacts>>([media] { return readSoundTrackFacts(media); });
    if (facts && *facts) {
      empty = !(*facts)->hasSamples && file_.demuxPixels == 0;
      sampleRate = (*facts)->sampleRate;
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
  return mpv_get_property(mpv(), prop::kAudioTrackId, MPV_FORMAT_INT64, &id) >= 0 ||
         mpv_get_property(mpv(), prop::kVideoTrackId, MPV_FORMAT_INT64, &id) >= 0;
}

bool MpvBackend::hasAudioOutput() const {
  const MpvString output(mpv_get_property_string(mpv(), prop::kCurrentAo));
  return output != nullptr && output.get()[0] != '\0';
}

int MpvBackend::unload() {
  if (engine_) {
    engine_->midiStreams.withdraw();
    engine_->files.withdraw();
  }
  const bool loaded = file_.loaded;
  forgetFile();
  if (!loaded || !engine_) {
    return kResultOk;
  }
  const char* command[] = {prop::kStopCommand, nullptr};
  const int result = mpv_command(mpv(), command);
  // Wait for the file to be gone, so its last events do not reach the next open. An instance
  // that cannot let go of its file (a read that never returns) is not waited for: the next
  // open starts a fresh one.
  if (!waitUntil([this] { return idle_; }, kStopBoundMs)) {
    abandonEngine();
    return kResultOk;
  }
  // The stopped file's last events are taken; what they told belongs to no file.
  file_ = {};
  return fromMpvError(result);
}

int MpvBackend::close() {
  if (!engine_ && !file_.loaded) {
    return kResultOk;
  }
  return unload();
}

int MpvBackend::setPaused(bool paused) {
  int flag = paused ? 1 : 0;
  return fromMpvError(mpv_set_property(mpv(), prop::kPause, MPV_FORMAT_FLAG, &flag));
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
  file_.clock.haltAt(end.result == kResultOk ? std::min(ms, end.value) : ms);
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
  if (file_.seekInFlightSince && restarts_ != *file_.seekInFlightSince) {
    file_.seekInFlightSince.reset();
  }
  const bool inFlight = file_.seekInFlightSince.has_value();
  const quint64 restartsBefore = restarts_;
  const QByteArray target = QByteArray::number(ms / 1000.0, 'f', 3);
  const char* command[] = {prop::kSeekCommand, target.constData(), "absolute+exact", nullptr};
  const int result = mpv_command(mpv(), command);
  if (result < 0) {
    return fromMpvError(result);
  }
  if (inFlight) {
    return kErrorSeekPending;
  }
  // The seek is carried out on libmpv's thread; the position is right once playback restarted.
  // What does not finish in the bound finishes later, without holding the window.
  if (!waitUntil([&] { return restarts_ != restartsBefore || !file_.fileLoaded; }, waitMs)) {
    file_.seekInFlightSince = restartsBefore;
    return kErrorSeekPending;
  }
  return kResultOk;
}

bool MpvBackend::reachedEnd() {
  if (file_.gone) {
    file_.clock.reachEnd();
  }
  if (file_.clock.atEnd() || !file_.eofReached) {
    return file_.clock.atEnd();
  }
  // The end of the data is flagged once the output has played its last sample; with keep-open
  // libmpv then pauses itself. A flag left from a halted seek near the end is not the end until
  // libmpv has paused on it. Read only in the last moments of a file, so it costs nothing on the
  // ordinary tick.
  int paused = 0;
  if (mpv_get_property(mpv(), prop::kPause, MPV_FORMAT_FLAG, &paused) >= 0 && paused != 0) {
    file_.clock.reachEnd();
  }
  return file_.clock.atEnd();
}

int MpvBackend::halt() {
  if (!file_.loaded) {
    return kResultNoDevice;
  }
  if (file_.clock.haltedAt()) {
    return setPaused(true);
  }
  // Asked before our own pause, which would hide libmpv's pause at the end.
  const bool ended = reachedEnd();
  const int result = setPaused(true);
  if (result != kResultOk) {
    return result;
  }
  const qint64 now = ReadWatch::now();
  if (ended) {
    file_.clock.haltAt(length().value);
  } else if (!file_.clock.reportedSinceResume()) {
    // Halted again before libmpv reported anything (a play and a pause in one handler): it
    // stands where it resumed, whatever libmpv's clock made of the last few milliseconds.
    file_.clock.haltAt(file_.clock.lastShown());
  } else {
    refreshClock();
    file_.clock.haltAt(file_.clock.position(now));
  }
  return result;
}

int MpvBackend::play(std::optional<qint32> from) {
  if (!file_.loaded) {
    return kResultNoDevice;
  }
  if (from) {
    const int sought = seekTo(std::max(*from, 0));
    // A seek still on its way is no reason not to play: libmpv plays from its target.
    if (sought != kResultOk && sought != kErrorSeekPending) {
      return sought;
    }
  }
  const std::optional<qint32> resumeAt = file_.clock.haltedAt();
  const int result = setPaused(false);
  if (result != kResultOk || !resumeAt) {
    return result;
  }
  file_.clock.resume(ReadWatch::now());
  // After a halted seek close to the end, libmpv has put the rest of the file into the output's
  // buffer without starting the output and flagged the end: resumed like that it would pause at
  // once and the rest would never be heard. Seeking again while playing refills and starts the
  // output.
  const qint32 end = length().value;
  if (end - *resumeAt < kNearEndMs) {
    refreshClock();  // the flag may have come after the seek's own read
  }
  if (file_.eofReached && *resumeAt < end && !file_.seekInFlightSince) {
    runSeek(*resumeAt, kSeekWaitMs);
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
  return file_.loaded ? seekTo(std::max(ms, 0)) : kResultNoDevice;
}

int MpvBackend::seekToStart() {
  return file_.loaded ? seekTo(0) : kResultNoDevice;
}

MediaQuery MpvBackend::length() {
  if (!file_.loaded) {
    return {kResultNoDevice, 0};
  }
  // A file's length is fixed once it is loaded; the window asks for it on every tick.
  if (!file_.clock.length()) {
    if (file_.duration) {
      file_.clock.setLength(toMilliseconds(*file_.duration));
    } else {
      double seconds = 0;
      const int result = mpv_get_property(mpv(), prop::kDuration, MPV_FORMAT_DOUBLE, &seconds);
      if (result < 0) {
        return {fromMpvError(result), 0};
      }
      file_.clock.setLength(toMilliseconds(seconds));
    }
  }
  return {kResultOk, *file_.clock.length()};
}

MediaQuery MpvBackend::position() {
  if (!file_.loaded) {
    return {kResultNoDevice, 0};
  }
  // A read of the file that has not returned for the bound: the share stopped answering,
  // whether the media plays, stands halted or waits for a seek.
  if (readStalled()) {
    return fileLost();
  }
  // The observed values are as fresh as the last drain of libmpv's events, which the wakeup
  // callback queues whenever libmpv has news. Draining here would not pay: with nothing queued,
  // mpv_wait_event(…, 0) still enters a timed wait on a condition variable, a futex sleep of
  // about 50 µs (the timer slack) on every call.
  if (const std::optional<qint32> halted = file_.clock.haltedAt()) {
    return {kResultOk, *halted};
  }
  // At the end the position is the length exactly: the last frame's time may fall short of it.
  if (reachedEnd()) {
    return length();
  }
  const qint64 now = ReadWatch::now();
  // While the file's data is slow to come, the position holds where it is.
  file_.clock.setStarved(file_.reads != nullptr && file_.reads->pendingFor(now) >= kSlowReadMs);
  if (!file_.clock.length()) {
    length();
  }
  if (file_.clock.endOverdue(now)) {
    // Every sample was due to be heard a while ago and the engine still waits for its output
    // (handed only a few milliseconds after a seek near the end, the sound server may never
    // say that it played them): the media is at its end.
    file_.clock.reachEnd();
    return length();
  }
  return {kResultOk, file_.clock.position(now)};
}

void MpvBackend::refreshClock() {
  // Events still queued may carry values fetched before the command; take them first, so what
  // is read now is not overwritten by them.
  pumpEvents();
  double seconds = 0;
  if (mpv_get_property(mpv(), prop::kTimePos, MPV_FORMAT_DOUBLE, &seconds) >= 0) {
    file_.timePos = seconds;
  } else {
    file_.timePos.reset();
  }
  reportPosition();
  int atEnd = 0;
  mpv_get_property(mpv(), prop::kEofReached, MPV_FORMAT_FLAG, &atEnd);
  file_.eofReached = atEnd != 0;
}

int MpvBackend::setTimeFormat(int format) {
  return format == kTimeFormatMilliseconds ? kResultOk : kResultUnsupportedTimeFormat;
}

// --- video ---

int MpvBackend::setVideoSurface(VideoSurface* surface) {
  if (!file_.loaded || !file_.hasVideo) {
    return kResultNoVideo;
  }
  if (surface != file_.surface) {
    clearSurface();
    file_.surface = surface;
  }
  renderFrame();
  return kResultOk;
}

int MpvBackend::setVideoRect(const QRect& rect) {
  if (!file_.loaded || !file_.hasVideo) {
    return kResultNoVideo;
  }
  if (file_.surface != nullptr && file_.rect != rect) {
    file_.surface->clearVideoFrame();
  }
  file_.rect = rect;
  renderFrame();
  return kResultOk;
}

QRect MpvBackend::targetRect() const {
  return file_.rect.value_or(QRect(QPoint(0, 0), file_.pictureSize));
}

void MpvBackend::clearSurface() {
  if (file_.surface != nullptr) {
    file_.surface->clearVideoFrame();
  }
}

void MpvBackend::renderFrame() {
  if (renderContext() == nullptr || !file_.loaded) {
    return;
  }
  const QRect target = targetRect();
  const QImage frame = file_.surface != nullptr && file_.hasVideo
                           ? renderVideoFrame(renderContext(), target.size())
                           : QImage();
  if (frame.isNull()) {
    skipVideoFrame(renderContext());
    return;
  }
  file_.surface->showVideoFrame(frame, target);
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
  if (engine_ && mpv_set_property(mpv(), prop::kVolume, MPV_FORMAT_DOUBLE, &volume) < 0) {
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
  if (mpv_get_property(mpv(), prop::kVolume, MPV_FORMAT_DOUBLE, &volume) < 0) {
    return 0;
  }
  return percentForVolumeProperty(volume);
}

// --- texts and tags ---

QString MpvBackend::errorText(int code) const {
  return mpvBackendErrorText(code, soundFont_);
}

MediaTags MpvBackend::tags() const {
  if (mpv() == nullptr || !file_.loaded) {
    return {};
  }
  const auto tag = [this](const char* property) {
    const MpvString value(mpv_get_property_string(mpv(), property));
    return value ? QString::fromUtf8(value.get()) : QString();
  };
  return MediaTags{
      .title = tag(prop::kTitleTag), .artist = tag(prop::kArtistTag), .album = tag(prop::kAlbumTag)};
}
