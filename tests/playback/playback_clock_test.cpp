// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/playback_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// One step of a clock's life, at a time in ms: a command, a report of the engine, or a look at
// the position with the value expected.
struct Step {
  // kLook and kOverdue only check an answer; the other kinds drive the clock. kStarve and kFeed
  // are the two states of one flag.
  enum Kind { kHalt, kResume, kReport, kEnd, kStarve, kFeed, kLook, kOverdue } kind;
  // The clock under test reads no system time: it learns the time only from the arguments of
  // resume, report, position and endOverdue, so the expected values are exact. For a halt, an end,
  // a starve or a feed this time is not handed on and serves only the trace.
  int64_t at;
  // kHalt: where; kReport: the engine's value; kLook: the expected position; kOverdue: 1 when
  // the end is expected to be overdue
  int32_t value = 0;
};

struct Case {
  const char* name;
  // Empty while the length is unknown: the position is then not capped, and the end never counts
  // as overdue.
  std::optional<int32_t> length;
  std::vector<Step> steps;
};

Step halt(int64_t at, int32_t where) {
  return {Step::kHalt, at, where};
}
Step resume(int64_t at) {
  return {Step::kResume, at};
}
// Time comes first here, as in the other helpers, while PlaybackClock::report takes the engine's
// value first; the switch in the test swaps them.
Step report(int64_t at, int32_t engine) {
  return {Step::kReport, at, engine};
}
Step end(int64_t at) {
  return {Step::kEnd, at};
}
Step starve(int64_t at) {
  return {Step::kStarve, at};
}
Step feed(int64_t at) {
  return {Step::kFeed, at};
}
Step look(int64_t at, int32_t expected) {
  return {Step::kLook, at, expected};
}
// The expectation travels as 0 or 1 because a step has only one integer for its value.
Step overdue(int64_t at, bool expected) {
  return {Step::kOverdue, at, expected ? 1 : 0};
}

// The rows compute their limits from the class's own constants, so they still hold when a grace is
// changed. With length 1000 and a report of 900 at 0 ms, 100 ms are left: the end is overdue at
// 100 + kAfterReport and not one ms sooner.
constexpr int64_t kAfterReport = PlaybackClock::kEndGraceAfterReportMs;
// Counts while no report has come since the resume. Resumed at 999 of 1000, 1 ms is left, so the
// end is overdue at kAfterResume + 1.
constexpr int64_t kAfterResume = PlaybackClock::kEndGraceAfterResumeMs;

// Starting 100 below this value, a look 200 ms later would pass the range of int32_t if the sum
// were made in 32 bits; the row expects kLongest - 1 instead.
constexpr int32_t kLongest = std::numeric_limits<int32_t>::max();

// Looks are not passive: the last value handed out is the floor for the next one. In the row with
// a report behind the shown value, 80 is shown at 80 ms and 60 is reported at 90 ms. The clock
// then counts 65 at 95 ms, so 80 is held; it reaches 80 again at 110 ms and shows 100 at 130 ms.
// Without an end from the engine the position stops 1 ms short of a known length: 990 reported at
// 40 ms would be 1030 at 80 ms, and 999 is expected.
const Case kCases[] = {
    {"a new file stands at 0", 5000, {look(0, 0), look(500, 0)}},
    {"between reports the position runs on with the clock",
     10000,
     {resume(1000), report(1000, 0), look(1010, 10), look(1050, 50), report(1060, 60), look(1070, 70),
      look(1100, 100)}},
    {"after a resume it holds until the engine reports, then runs on",
     10000,
     {halt(0, 2000), resume(100), look(100, 2000), look(150, 2000), report(160, 1990), look(170, 2000),
      look(180, 2010), report(200, 2040), look(210, 2050)}},
    {"never more than the lead past the last report (the output stalls)",
     10000,
     {resume(0), report(0, 0), look(PlaybackClock::kMinLeadMs + 500, int32_t(PlaybackClock::kMinLeadMs))}},
    {"the lead follows the distance between reports (a slideshow's frames)",
     60000,
     {resume(0), report(0, 0), report(5000, 5000), look(7500, 7500), look(9900, 9900)}},
    {"a report behind the shown value holds it, never goes back",
     10000,
     {resume(0), report(0, 0), look(80, 80), report(90, 60), look(95, 80), look(100, 80), look(130, 100),
      look(140, 110)}},
    {"a report told before the resume (handed over later) runs on from the resume",
     5000,
     {halt(0, 500), resume(1000), report(990, 500), look(1010, 510), look(1040, 540)}},
    {"a report ahead of the shown value is taken at once",
     10000,
     {resume(0), report(0, 0), look(40, 40), report(50, 90), look(50, 90), look(60, 100)}},
    {"pause halts exactly where it is told, and resume runs on from there",
     10000,
     {resume(0), report(0, 0), look(30, 30), halt(35, 33), look(40, 33), look(900, 33), resume(1000),
      look(1000, 33), report(1010, 33), look(1020, 43)}},
    {"a seek while playing halts at its target, then plays from it",
     10000,
     {resume(0), report(0, 0), look(50, 50), halt(60, 7000), look(61, 7000), resume(70), report(70, 6980),
      look(80, 7000), report(120, 7050), look(130, 7060)}},
    {"a halted seek backwards shows the target",
     10000,
     {resume(0), report(0, 0), look(500, 120), halt(600, 10), look(601, 10), resume(700), look(710, 10),
      report(720, 10), look(730, 20)}},
    {"the last buffer: the clock stops short of the length until the end is played",
     1000,
     {halt(0, 950), resume(0), report(0, 950), report(40, 990), look(80, 999), look(100, 999), end(110),
      look(110, 1000), look(500, 1000)}},
    {"a still clock while data arrives (buffering): held near the last report, no end",
     10000,
     {resume(0), report(0, 100), look(60, 160), look(4000, 100 + int32_t(PlaybackClock::kMinLeadMs)),
      report(4100, 200), look(4100, 220), look(4200, 300), look(9000, 320)}},
    {"starved: the position halts where it is and goes on with the data",
     10000,
     {resume(0), report(0, 0), look(50, 50), starve(50), look(60, 50), look(3000, 50), report(3010, 40),
      look(3020, 50), feed(3020), report(3030, 70), look(3040, 80)}},
    {"at the end the position is the length, halted or not",
     2000,
     {resume(0), report(0, 1900), end(200), look(200, 2000), look(10000, 2000)}},
    {"a halt at the end leaves the end", 2000, {resume(0), end(10), halt(20, 2000), look(30, 2000)}},
    {"length 0: nothing runs", 0, {resume(0), look(0, 0), look(50, 0), end(60), look(60, 0)}},
    {"length 1 ms: the position stays 0 until the end",
     1,
     {resume(0), report(0, 0), look(50, 0), end(51), look(51, 1)}},
    {"the longest length: no overflow near it",
     kLongest,
     {halt(0, kLongest - 100), resume(0), report(0, kLongest - 100), look(50, kLongest - 50),
      look(200, kLongest - 1), end(300), look(300, kLongest)}},
    {"a length not known yet does not cap the running position",
     std::nullopt,
     {resume(0), report(0, 500), look(100, 600)}},
    {"a resume 1 ms before the end that the engine never ends: overdue once the rest and the grace passed",
     1000,
     {halt(0, 999), resume(0), overdue(0, false), overdue(kAfterResume, false),
      overdue(kAfterResume + 1, true), look(kAfterResume + 1, 999), end(kAfterResume + 2),
      overdue(kAfterResume + 2, false)}},
    {"the last report sets when the end is due",
     1000,
     {resume(0), report(0, 900), overdue(100 + kAfterReport - 1, false), overdue(100 + kAfterReport, true),
      report(100 + kAfterReport, 990), overdue(110 + kAfterReport, false)}},
    {"never overdue while the data does not arrive, halted, or with no length",
     1000,
     {resume(0), report(0, 900), starve(10), overdue(5000, false), feed(5000), overdue(5000, true),
      halt(5001, 999), overdue(9000, false)}},
    {"no length, no end due", std::nullopt, {resume(0), report(0, 900), overdue(100000, false)}},
    {"reports while halted are not taken",
     10000,
     {halt(0, 3000), report(10, 2900), report(20, 3500), look(30, 3000)}},
};

TEST(PlaybackClock, ShowsThePositionFromReportsAndTheClock) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new clock for each row, since the floor, the halt and the end reached would otherwise
    // carry over into the next one.
    PlaybackClock clock;
    clock.setLength(c.length);
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++) + " at " + std::to_string(step.at) + " ms");
      switch (step.kind) {
        case Step::kHalt:
          // A halt is given the place to stand at and no time, so the position becomes exactly
          // that value, even if another one was shown just before.
          clock.haltAt(step.value);
          break;
        case Step::kResume:
          clock.resume(step.at);
          break;
        case Step::kReport:
          clock.report(step.value, step.at);
          break;
        case Step::kEnd:
          clock.reachEnd();
          break;
        case Step::kStarve:
          clock.setStarved(true);
          break;
        case Step::kFeed:
          clock.setStarved(false);
          break;
        case Step::kLook:
          EXPECT_EQ(clock.position(step.at), step.value);
          break;
        case Step::kOverdue:
          EXPECT_EQ(clock.endOverdue(step.at), step.value == 1);
          break;
      }
    }
  }
}

// A steady engine that reports its real position every 40 to 90 ms: looked at every 10 ms, the
// position moves on every look, never backwards, and never more than a tick past what the
// engine reports next.
TEST(PlaybackClock, MovesEveryTickBetweenUnevenReports) {
  PlaybackClock clock;
  clock.setLength(60000);
  // Started at 1000 at time 0, the engine's real position is 1000 plus the time. The run ends at
  // 21000, far below the length, so the cap never plays a part.
  clock.haltAt(1000);
  clock.resume(0);
  // Uneven on purpose, so that most reports fall between two looks. The longest gap, 90 ms, stays
  // below the 120 ms that the table above lets the position run past a report; a longer gap could
  // make it stand still.
  const int64_t gaps[] = {58, 41, 90, 62, 47, 85, 40, 73};
  int64_t nextReport = 0;
  int gap = 0;
  // Below any position, so the first look passes the check against going back and counts as a
  // move.
  int32_t previous = -1;
  int32_t lastShown = 0;
  int moves = 0;
  for (int64_t now = 0; now <= 20000; now += 10) {
    // Reports due since the last look are handed over first, each with its own time instead of the
    // look's. At 60 ms the report of 58 ms arrives with 1058, and the look then has to run on from
    // there to 1060.
    while (nextReport <= now) {
      // The engine's report is where it really stands.
      const int32_t real = int32_t(1000 + nextReport);
      // lastShown is still the value of the look before this report. At the first report nothing
      // has been shown, and its starting 0 passes.
      EXPECT_LE(lastShown - real, 10) << "shown " << lastShown << " ran past the report " << real;
      clock.report(real, nextReport);
      nextReport += gaps[gap++ % std::size(gaps)];
    }
    const int32_t shown = clock.position(now);
    EXPECT_GE(shown, previous);
    moves += shown != previous ? 1 : 0;
    previous = shown;
    lastShown = shown;
  }
  // Leaves room for at most 11 looks that show the same value as the one before.
  EXPECT_GE(moves, 1990) << "of 2001 ticks";
}

}  // namespace
