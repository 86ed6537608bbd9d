// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on an open file (play, pause, stop, seeks) and the queries of where it stands.
#include <algorithm>
#include <utility>

#include "playback/mpv_backend.h"
#include "playback/mpv_properties.h"
#include "playback/mpv_values.h"

namespace {

namespace prop = mpv_property;

// Within this distance of the end a halted seek may have put all the rest into the output.
constexpr qint32 kNearEndMs = 2000;

}  // namespace

int MpvBackend::setPaused(bool paused) {
  int flag = paused ? 1 : 0;
  return resultOfMpvError(mpv_set_property(mpv(), prop::kPause, MPV_FORMAT_FLAG, &flag));
}

int MpvBackend::pauseWithoutWaiting() {
  int flag = 1;
  return resultOfMpvError(mpv_set_property_async(mpv(), 0, prop::kPause, MPV_FORMAT_FLAG, &flag));
}

bool MpvBackend::seekInFlight() {
  pumpEvents();
  if (file_.seekInFlightSince && restarts_ != *file_.seekInFlightSince) {
    file_.seekInFlightSince.reset();
  }
  return file_.seekInFlightSince.has_value();
}

int MpvBackend::seekTo(qint32 ms) {
  // While a seek is in flight, libmpv's core may be waiting for that seek's frame to be taken,
  // which only this thread does: the pause is then asked without waiting for the core, as the
  // seek is (libmpv carries out what it is asked in the order asked).
  const int paused = seekInFlight() ? pauseWithoutWaiting() : setPaused(true);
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
  // not waited for again: a drag that seeks on every mouse move never piles up waits. Nor is
  // libmpv's core waited for to take the new target: it may be waiting for the frame of the
  // seek in flight, which only this thread takes.
  const bool inFlight = seekInFlight();
  const quint64 restartsBefore = restarts_;
  const QByteArray target = QByteArray::number(ms / 1000.0, 'f', 3);
  const char* command[] = {prop::kSeekCommand, target.constData(), "absolute+exact", nullptr};
  if (inFlight) {
    const int queued = mpv_command_async(mpv(), 0, command);
    return queued < 0 ? resultOfMpvError(queued) : kErrorSeekPending;
  }
  const int result = mpv_command(mpv(), command);
  if (result < 0) {
    return resultOfMpvError(result);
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
  if (file_.gone && !file_.outputLost) {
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
  } else if (!file_.clock.askedSinceResume()) {
    // Halted again before anyone asked where it stood (a play and a pause in one handler): it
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
  if (file_.outputLost) {
    return playAfterOutputLoss(from);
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
  // Only the end flag is looked at here: where the media plays comes with libmpv's next report.
  if (end - *resumeAt < kNearEndMs) {
    refreshClock(Report::kNo);  // the flag may have come after the seek's own read
  }
  if (file_.eofReached && *resumeAt < end && !file_.seekInFlightSince) {
    runSeek(*resumeAt, kSeekWaitMs);
    refreshClock(Report::kNo);
  }
  return result;
}

int MpvBackend::playAfterOutputLoss(std::optional<qint32> from) {
  const QString name = file_.name;
  const qint32 at = from.value_or(file_.clock.haltedAt().value_or(0));
  const std::optional<qint32> length = file_.clock.length();
  const int reopened = open(name);
  if (reopened == kResultOk) {
    return play(at);
  }
  if (reopened != kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED) {
    return reopened;
  }
  // Still no output: the file stays as it was, halted, until the next play.
  file_.loaded = true;
  file_.gone = true;
  file_.outputLost = true;
  file_.name = name;
  if (length) {
    file_.clock.setLength(*length);
  }
  file_.clock.haltAt(at);
  return kResultOutputLost;
}

int MpvBackend::pause() {
  return halt();
}

int MpvBackend::stop() {
  return halt();
}

int MpvBackend::seek(qint32 ms) {
  if (file_.loaded && file_.outputLost) {
    // Nothing is loaded to seek in: the file plays on from the target when it is loaded again.
    file_.clock.haltAt(std::clamp(ms, 0, file_.clock.length().value_or(ms)));
    return kResultOk;
  }
  return file_.loaded ? seekTo(std::max(ms, 0)) : kResultNoDevice;
}

int MpvBackend::seekToStart() {
  return seek(0);
}

MediaQuery MpvBackend::length() {
  if (!file_.loaded) {
    return {kResultNoDevice, 0};
  }
  // A file's length is fixed once it is loaded; the window asks for it on every tick.
  if (!file_.clock.length()) {
    if (file_.duration) {
      file_.clock.setLength(mpvMilliseconds(*file_.duration));
    } else {
      double seconds = 0;
      const int result = mpv_get_property(mpv(), prop::kDuration, MPV_FORMAT_DOUBLE, &seconds);
      if (result < 0) {
        return {resultOfMpvError(result), 0};
      }
      file_.clock.setLength(mpvMilliseconds(seconds));
    }
  }
  return {kResultOk, *file_.clock.length()};
}

MediaQuery MpvBackend::position() {
  // The window asks on its tick: libmpv's news left for this query is taken first.
  queryPaced();
  if (!file_.loaded) {
    return {kResultNoDevice, 0};
  }
  const qint64 now = ReadWatch::now();
  // A read of the file that has not returned for the bound: the share stopped answering,
  // whether the media plays, stands halted or waits for a seek.
  if (readStalled(now)) {
    return fileLost();
  }
  // The observed values are as fresh as the last drain of libmpv's events, which the wakeup
  // callback queues whenever libmpv has news. Draining here would not pay: with nothing queued,
  // mpv_wait_event(…, 0) still enters a timed wait on a condition variable, a futex sleep of
  // about 50 µs (the timer slack) on every call.
  if (const std::optional<qint32> halted = file_.clock.haltedAt()) {
    if (file_.outputLost && !std::exchange(file_.lossTold, true)) {
      return {kResultOutputLost, *halted};
    }
    return {kResultOk, *halted};
  }
  // At the end the position is the length exactly: the last frame's time may fall short of it.
  if (reachedEnd()) {
    return length();
  }
  // While the file's data is slow to come, the position holds where it is.
  file_.clock.setStarved(readPendingMs(now) >= kSlowReadMs);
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

void MpvBackend::refreshClock(Report report) {
  // Events still queued may carry values fetched before the command; take them first, so what
  // is read now is not overwritten by them.
  pumpEvents();
  double seconds = 0;
  if (mpv_get_property(mpv(), prop::kTimePos, MPV_FORMAT_DOUBLE, &seconds) >= 0) {
    file_.timePos = seconds;
  } else {
    file_.timePos.reset();
  }
  if (report == Report::kYes) {
    reportPosition(ReadWatch::now());
  }
  int atEnd = 0;
  mpv_get_property(mpv(), prop::kEofReached, MPV_FORMAT_FLAG, &atEnd);
  file_.eofReached = atEnd != 0;
}

int MpvBackend::setTimeFormat(int format) {
  return format == kTimeFormatMilliseconds ? kResultOk : kResultUnsupportedTimeFormat;
}
