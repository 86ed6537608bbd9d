// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// The position the player shows, made from the engine's reports and the monotonic clock. Plain
// values, no Qt, no engine: the backend feeds it, the tests drive it with tables.
//
// libmpv's `time-pos` moves only when the audio output takes another buffer (every 40–90 ms),
// and a video without sound moves it only with each new frame. Shown as reported, the counter
// would step. While playing, the position therefore runs on from the last report with the
// monotonic clock:
// - never backwards: a report behind what was shown holds the position until the clock passes;
// - not before the engine's first report after a resume (the output may not have started);
// - never further than `lead()` past the last report (the usual distance between reports with
//   some margin), so a clock that stands still (the output starved, a slideshow's long frame)
//   holds the position close to it;
// - not at all while the file's data does not arrive (`setStarved`): the position halts where
//   it is, and reports move it on when data comes;
// - never to the length: only the engine's end (`reachEnd`) shows the length, so the last
//   samples are heard before the window stops.
// Halted (paused, stopped, after a seek) the position is exactly where the media was halted.
//
// Times are milliseconds of a monotonic clock; positions and lengths are milliseconds.
class PlaybackClock {
 public:
  // The least and the most the position runs on past the last report.
  static constexpr int64_t kMinLeadMs = 120;
  static constexpr int64_t kMaxLeadMs = 10000;
  // How long past the moment the last sample is due the end may take before the engine is
  // taken to have missed it: from a report (which tells what is heard now), and from a resume
  // (the output's latency comes first).
  static constexpr int64_t kEndGraceAfterReportMs = 100;
  static constexpr int64_t kEndGraceAfterResumeMs = 150;
  // How far the engine's clock may differ from the monotonic one between two reports for their
  // distance to count as the file's rhythm (besides a quarter of the distance).
  static constexpr int64_t kPaceToleranceMs = 20;

  // A new file: halted at 0, its length not known yet.
  PlaybackClock() = default;

  // The file's length; empty while it is not known (then the position is not capped by it).
  void setLength(std::optional<int32_t> lengthMs) { length_ = lengthMs; }
  std::optional<int32_t> length() const { return length_; }

  // Halted exactly at `ms` (a pause, a stop, a seek; a new file at 0). Leaves the end.
  void haltAt(int32_t ms);
  // Playing on from the place it was halted at, from the moment `now`. Nothing happens when it
  // already plays.
  void resume(int64_t now);
  // The engine's clock said `engineMs` at `now`. Only counts while playing.
  void report(int32_t engineMs, int64_t now);
  // The engine has played the last sample: the position is the length from now on, until the
  // next halt.
  void reachEnd() { atEnd_ = true; }
  // Whether the file's data has stopped arriving (a read that takes long): the position does
  // not run on by the clock meanwhile.
  void setStarved(bool starved) { starved_ = starved; }

  bool isPlaying() const { return !halted_ && !atEnd_; }
  bool atEnd() const { return atEnd_; }
  // Where it stands while halted; empty while playing or at the end.
  std::optional<int32_t> haltedAt() const;
  // Whether the position was asked for since playing last resumed.
  bool askedSinceResume() const { return asked_; }
  // The position last shown (halted: where it stands).
  int32_t lastShown() const { return shown_; }
  // How far the position may run past the last report now.
  int64_t lead() const;

  // The position to show at `now`. Moves the floor that later calls never go below.
  int32_t position(int64_t now);

  // Playing, with every sample due to have been heard by `now` and some grace, the engine has
  // not said the end (an output that was handed only a few milliseconds after a seek may never
  // say it). Never while starved: data still on its way is not the end.
  bool endOverdue(int64_t now) const;

 private:
  // The highest position the clock may show while playing: just short of the length.
  int32_t playingCap() const;

  struct Report {
    int32_t ms;
    int64_t at;
  };
  std::optional<int32_t> length_;
  bool halted_ = true;
  bool atEnd_ = false;
  bool starved_ = false;
  // Halted: where. Playing: the floor, the furthest position shown since playing resumed.
  int32_t shown_ = 0;
  // Playing: when and where it resumed, and the last report since.
  Report resumed_{0, 0};
  std::optional<Report> lastReport_;
  bool asked_ = false;
  // The time between the last two reports that moved the engine's clock while playing; it
  // carries over pauses, since it belongs to the file (its buffer or frame rhythm).
  std::optional<int64_t> reportInterval_;
};
