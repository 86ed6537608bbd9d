// SPDX-License-Identifier: GPL-3.0-or-later
// libmpv's callbacks, its events and the waits for them.
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "playback/mpv_backend.h"
#include "playback/mpv_properties.h"
#include "playback/mpv_values.h"

namespace {

namespace prop = mpv_property;

// The longest one wait for libmpv's news lasts, so the waits look at the file's reads often.
constexpr qint64 kEventWaitSliceMs = 50;

// The format each read made when a file has loaded asks for.
mpv_format loadedReadFormat(quint64 id) {
  return id == mpv_reply::kLoadedDuration ? MPV_FORMAT_DOUBLE : MPV_FORMAT_INT64;
}

}  // namespace

// --- callbacks from libmpv's threads: leave the news for the next position query, or post it ---

namespace {

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void MpvBackend::onWakeup(void* self) {
  auto* backend = static_cast<MpvBackend*>(self);
  backend->newsAt_.store(ReadWatch::now(), std::memory_order_relaxed);
  if (backend->waiting_.load(std::memory_order_acquire)) {
    backend->waitWake_.wake();
  }
  if (backend->pacing_.leave(NewsPacing::kEvents, steadyNs())) {
    return;
  }
  if (!backend->drainQueued_.exchange(true)) {
    QMetaObject::invokeMethod(
        &backend->context_, [backend] { backend->drainEvents(); }, Qt::QueuedConnection);
  }
}

void MpvBackend::onRenderUpdate(void* self) {
  auto* backend = static_cast<MpvBackend*>(self);
  if (backend->waiting_.load(std::memory_order_acquire)) {
    backend->waitWake_.wake();
  }
  if (backend->pacing_.leave(NewsPacing::kFrame, steadyNs())) {
    return;
  }
  if (!backend->renderQueued_.exchange(true)) {
    QMetaObject::invokeMethod(
        &backend->context_,
        [backend] {
          backend->renderQueued_ = false;
          backend->renderUpdate();
        },
        Qt::QueuedConnection);
  }
}

// --- news on the UI thread ---

void MpvBackend::renderUpdate() {
  if (renderContext() != nullptr &&
      (mpv_render_context_update(renderContext()) & MPV_RENDER_UPDATE_FRAME) != 0) {
    renderFrame();
  }
}

void MpvBackend::takeNews(unsigned news) {
  takingNews_ = true;
  if ((news & NewsPacing::kEvents) != 0) {
    pumpEvents();
  }
  if ((news & NewsPacing::kFrame) != 0) {
    renderUpdate();
  }
  takingNews_ = false;
}

void MpvBackend::queryPaced() {
  // A query made while news is being taken (from a handler of an event) leaves the rest of the
  // news where it is, for the next one.
  if (takingNews_) {
    return;
  }
  const int64_t now = steadyNs();
  takeNews(pacing_.query(now));
  // Restarted every other tick or so, not by every query: it runs out only when the ticks stop.
  if (pacing_.rearmFallback(now)) {
    pacingFallback_.start();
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
      const auto* hook = static_cast<const mpv_event_hook*>(event.data);
      if (event.reply_userdata == mpv_reply::kOnPreloadedHook) {
        refuseLargePictures();
        mpv_hook_continue(mpv(), hook->id);
        break;
      }
      // Every file libmpv is about to load passes here: only the file that was opened may load.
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
      // What the container tells of the picture and the sound, known before the first frame is
      // decoded. Read without waiting: a read that waits for libmpv's core would wait while the
      // core waits for the file's first frame to be taken, which only this thread does (libmpv
      // gives up on that after a fifth of a second). The replies come as events, in the order
      // asked; an open waits for them. The rate is asked last: libmpv lets go of a file whose
      // sound cannot start at once, and every read fails then, so when the rate is there, the
      // file was still held for the reads before it.
      const std::pair<quint64, const char*> reads[] = {
          {mpv_reply::kLoadedDemuxWidth, prop::kVideoDemuxWidth},
          {mpv_reply::kLoadedDemuxHeight, prop::kVideoDemuxHeight},
          {mpv_reply::kLoadedDuration, prop::kDuration},
          {mpv_reply::kLoadedSampleRate, prop::kAudioSampleRate},
      };
      for (const auto& [id, name] : reads) {
        if (mpv_get_property_async(mpv(), id, name, loadedReadFormat(id)) >= 0) {
          ++file_.loadedReads.pending;
        }
      }
      break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
      takeLoadedRead(event.reply_userdata, event.error, *static_cast<const mpv_event_property*>(event.data));
      break;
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
        endFileResult_ =
            end->error < 0 ? resultOfMpvError(end->error) : resultOfMpvError(MPV_ERROR_LOADING_FAILED);
        if (file_.loaded && end->error == MPV_ERROR_AO_INIT_FAILED) {
          // The sound server went away, and libmpv found no output to go on with. That is not
          // the end of the media: it halts where its sound stopped.
          file_.outputLost = true;
          file_.clock.haltAt(file_.clock.lastShown());
        }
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

void MpvBackend::takeLoadedRead(quint64 id, int error, const mpv_event_property& property) {
  LoadedReads& reads = file_.loadedReads;
  if (reads.pending == 0) {
    return;  // a read for a file that has been forgotten since
  }
  const bool read = error >= 0 && property.format == loadedReadFormat(id) && property.data != nullptr;
  const auto integer = [&] { return read ? *static_cast<const int64_t*>(property.data) : int64_t{0}; };
  switch (id) {
    case mpv_reply::kLoadedDemuxWidth:
      reads.width = integer();
      break;
    case mpv_reply::kLoadedDemuxHeight:
      reads.height = integer();
      break;
    case mpv_reply::kLoadedDuration:
      reads.seconds = read ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      break;
    case mpv_reply::kLoadedSampleRate:
      // Whether a sound that fails to start has samples at all, and at what rate.
      file_.soundRead = read;
      file_.sampleRate = int(std::clamp<int64_t>(integer(), 0, std::numeric_limits<int>::max()));
      break;
    default:
      return;
  }
  if (--reads.pending > 0) {
    return;
  }
  file_.demuxPixels = std::max(file_.demuxPixels, qint64(reads.width) * qint64(reads.height));
  // No length known: not one sample.
  file_.empty = file_.soundRead && (!reads.seconds || *reads.seconds <= 0) && reads.width == 0;
  if (file_.demuxPixels > kMaxPicturePixels) {
    // Stop before the decoder allocates more frames of that size.
    const char* command[] = {prop::kStopCommand, nullptr};
    mpv_command(mpv(), command);
  }
}

void MpvBackend::refuseLargePictures() {
  // The file is open and its tracks known, no decoder started yet: a picture larger than the
  // limit would have every decoder refuse it (libmpv then says nothing precise), or hold
  // gigabytes per frame. Cover art is not shown, so it does not count.
  int64_t count = 0;
  mpv_get_property(mpv(), prop::kTrackCount, MPV_FORMAT_INT64, &count);
  const auto trackProperty = [](const char* format, int64_t track) {
    return QString::fromLatin1(format).arg(track).toLatin1();
  };
  for (int64_t i = 0; i < count; ++i) {
    const MpvString type(
        mpv_get_property_string(mpv(), trackProperty(prop::kTrackTypeFormat, i).constData()));
    int albumArt = 0;
    mpv_get_property(mpv(), trackProperty(prop::kTrackAlbumArtFormat, i).constData(), MPV_FORMAT_FLAG,
                     &albumArt);
    if (type == nullptr || std::strcmp(type.get(), "video") != 0 || albumArt != 0) {
      continue;
    }
    int64_t width = 0;
    int64_t height = 0;
    mpv_get_property(mpv(), trackProperty(prop::kTrackDemuxWidthFormat, i).constData(), MPV_FORMAT_INT64,
                     &width);
    mpv_get_property(mpv(), trackProperty(prop::kTrackDemuxHeightFormat, i).constData(), MPV_FORMAT_INT64,
                     &height);
    file_.demuxPixels = std::max(file_.demuxPixels, qint64(width) * qint64(height));
  }
  if (file_.demuxPixels > kMaxPicturePixels) {
    const char* command[] = {prop::kStopCommand, nullptr};
    mpv_command(mpv(), command);
  }
}

void MpvBackend::handlePropertyChange(quint64 id, const mpv_event_property& property) {
  // A property without a value (no file, or not known yet) comes with MPV_FORMAT_NONE.
  const bool isDouble = property.format == MPV_FORMAT_DOUBLE && property.data != nullptr;
  const bool isFlag = property.format == MPV_FORMAT_FLAG && property.data != nullptr;
  switch (id) {
    case mpv_reply::kTimePos:
      file_.timePos = isDouble ? std::optional(*static_cast<const double*>(property.data)) : std::nullopt;
      reportPosition(std::min(newsAt_.load(std::memory_order_relaxed), ReadWatch::now()));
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

void MpvBackend::reportPosition(qint64 at) {
  if (file_.loaded && file_.timePos) {
    file_.clock.report(mpvMilliseconds(*file_.timePos), at);
  }
}

bool MpvBackend::waitUntil(const std::function<bool()>& done, int timeoutMs) {
  // libmpv's video output holds a new frame until it has been rendered or skipped (or, when
  // nobody does, for a fifth of a second), and a load or a seek of a video is not finished
  // before that: waiting for its events alone would wait out that fifth of a second every time.
  // So the wait sleeps on the callbacks of both, and takes frames as well as events.
  const QDeadlineTimer deadline(timeoutMs);
  waiting_.store(true, std::memory_order_release);
  const auto stopWaiting = qScopeGuard([this] { waiting_.store(false, std::memory_order_release); });
  while (engine_ && !done()) {
    const qint64 remaining = deadline.remainingTime();
    if (remaining <= 0) {
      return false;
    }
    // One event at a time, as far as the one that finishes the wait: what comes after it is
    // left for the next query, as it would be had it come later.
    const mpv_event* event = mpv_wait_event(mpv(), 0);
    if (event->event_id != MPV_EVENT_NONE) {
      handleEvent(*event);
      continue;
    }
    renderUpdate();
    waitWake_.waitFor(std::chrono::milliseconds(std::min<qint64>(remaining, kEventWaitSliceMs)));
  }
  return done();
}
