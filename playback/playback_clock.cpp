// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/playback_clock.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

void PlaybackClock::haltAt(int32_t ms) {
  halted_ = true;
  atEnd_ = false;
  shown_ = ms;
  lastReport_.reset();
}

void PlaybackClock::resume(int64_t now) {
  if (!halted_ && !atEnd_) {
    return;
  }
  halted_ = false;
  atEnd_ = false;
  resumed_ = {shown_, now};
  lastReport_.reset();
  asked_ = false;
}

void PlaybackClock::report(int32_t engineMs, int64_t now) {
  if (!isPlaying()) {
    return;
  }
  // A report handed over late may have been told before the resume: it counts from there.
  now = std::max(now, resumed_.at);
  if (lastReport_ && engineMs == lastReport_->ms) {
    return;  // the clock stood still: it runs on from when this value first came
  }
  // The distance between reports is learned only while the engine's clock keeps pace with the
  // monotonic one: a report after the output starved (the engine moved less than the time that
  // passed) says nothing about the rhythm of the file.
  if (lastReport_ && engineMs > lastReport_->ms) {
    const int64_t moved = int64_t(engineMs) - lastReport_->ms;
    const int64_t passed = now - lastReport_->at;
    if (std::abs(moved - passed) <= passed / 4 + kPaceToleranceMs) {
      reportInterval_ = passed;
    }
  }
  lastReport_ = Report{engineMs, now};
}

std::optional<int32_t> PlaybackClock::haltedAt() const {
  return halted_ && !atEnd_ ? std::optional(shown_) : std::nullopt;
}

int64_t PlaybackClock::lead() const {
  return reportInterval_ ? std::clamp(*reportInterval_ * 3 / 2, kMinLeadMs, kMaxLeadMs) : kMinLeadMs;
}

int32_t PlaybackClock::playingCap() const {
  return length_ ? std::max(*length_ - 1, 0) : std::numeric_limits<int32_t>::max();
}

int32_t PlaybackClock::position(int64_t now) {
  if (atEnd_) {
    return length_.value_or(shown_);
  }
  if (halted_) {
    return shown_;
  }
  asked_ = true;
  // Before the first report after a resume the output may not have started yet: it holds.
  if (!lastReport_) {
    return shown_;
  }
  const Report base = *lastReport_;
  const int64_t run = starved_ ? 0 : std::clamp<int64_t>(now - base.at, 0, lead());
  const int64_t candidate = std::min<int64_t>(int64_t(base.ms) + run, playingCap());
  shown_ = std::max(shown_, int32_t(candidate));
  return shown_;
}

bool PlaybackClock::endOverdue(int64_t now) const {
  if (!isPlaying() || starved_ || !length_) {
    return false;
  }
  const int64_t due = lastReport_
                          ? lastReport_->at + (int64_t(*length_) - lastReport_->ms) + kEndGraceAfterReportMs
                          : resumed_.at + (int64_t(*length_) - resumed_.ms) + kEndGraceAfterResumeMs;
  return now >= due;
}
