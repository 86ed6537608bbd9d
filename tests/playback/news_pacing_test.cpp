// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/news_pacing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMs = 1'000'000;

// One step at a time in ms: a query (expecting the news it takes), a stop, news from libmpv
// (expecting whether it is left for a query), or the backend asking after a query whether to
// restart its fallback timer.
struct Step {
  enum Kind { kQuery, kStop, kEvents, kFrame, kRearm } kind;
  double atMs;
  unsigned expected;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

Step query(double at, unsigned takes = 0) {
  return {Step::kQuery, at, takes};
}
Step stop(double at, unsigned takes = 0) {
  return {Step::kStop, at, takes};
}
Step events(double at, bool left) {
  return {Step::kEvents, at, left ? 1u : 0u};
}
Step frame(double at, bool left) {
  return {Step::kFrame, at, left ? 1u : 0u};
}
Step rearm(double at, bool restart) {
  return {Step::kRearm, at, restart ? 1u : 0u};
}

constexpr unsigned kBoth = NewsPacing::kEvents | NewsPacing::kFrame;

const Case kCases[] = {
    {"before a tick is known, news is posted",
     {events(1, false), query(5), events(6, false), frame(6, false)}},
    {"on a 10 ms tick, events wait for the next query",
     {query(0), query(10), events(11, true), events(15, true), query(20, NewsPacing::kEvents), query(30)}},
    {"a frame waits only when the query is at most 4 ms away",
     {query(0), query(10), frame(11, false), frame(15, false), frame(16, true), frame(19.5, true),
      query(20, NewsPacing::kFrame)}},
    {"both kinds ride the same query",
     {query(0), query(10), events(12, true), frame(17, true), query(20, kBoth)}},
    {"the tick is where the last two queries fell",
     {query(0), query(15), frame(25, false), frame(27, true), query(30, NewsPacing::kFrame)}},
    {"a late query is not counted on",
     {query(0), query(10), events(23, true), events(23.5, false), query(24, NewsPacing::kEvents)}},
    {"queries further apart than a tick's longest do not ride",
     {query(0), query(25), events(30, false), frame(49, false), query(50), events(51, false)}},
    {"reads within one tick keep its length",
     {query(0), query(10), query(10.2), query(10.4), frame(16.5, true), query(20, NewsPacing::kFrame)}},
    {"a stop takes what was left and posts from then on",
     {query(0), query(10), events(12, true), stop(14, NewsPacing::kEvents), events(15, false),
      frame(19, false), query(20), events(21, false), query(30), events(31, true)}},
    {"the fallback timer is restarted once every 20 ms while news rides, not per query",
     {query(0), rearm(0, false), query(10), rearm(10, true), query(10.2), rearm(10.2, false), query(20),
      rearm(20, false), query(30), rearm(30, true), query(40), rearm(40, false), query(50), rearm(50, true)}},
    {"after a stop the timer is restarted by the first query that rides again",
     {query(0), query(10), rearm(10, true), stop(12), query(15), rearm(15, false), query(25),
      rearm(25, true)}},
    {"queries too far apart to ride never restart it",
     {query(0), query(25), rearm(25, false), query(50), rearm(50, false)}},
};

TEST(NewsPacing, LeavesNewsForTheNextQueryOnlyWhenItIsDue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NewsPacing pacing;
    for (const Step& step : c.steps) {
      const auto at = int64_t(step.atMs * double(kMs));
      SCOPED_TRACE(::testing::Message() << "step at " << step.atMs << " ms");
      switch (step.kind) {
        case Step::kQuery:
          EXPECT_EQ(pacing.query(at), step.expected);
          break;
        case Step::kStop:
          EXPECT_EQ(pacing.stop(), step.expected);
          EXPECT_FALSE(pacing.riding());
          break;
        case Step::kEvents:
          EXPECT_EQ(pacing.leave(NewsPacing::kEvents, at), step.expected != 0);
          break;
        case Step::kFrame:
          EXPECT_EQ(pacing.leave(NewsPacing::kFrame, at), step.expected != 0);
          break;
        case Step::kRearm:
          EXPECT_EQ(pacing.rearmFallback(at), step.expected != 0);
          break;
      }
    }
  }
}

// News left from libmpv's thread while the UI thread queries and stops is never lost: each piece
// the producer was told is left is taken by a later query or stop before the producer goes on.
TEST(NewsPacing, NothingLeftIsLostWhileQueriesAndStopsRace) {
  NewsPacing pacing;
  std::atomic<int64_t> now{0};
  std::atomic<int> taken{0};
  std::atomic<bool> done{false};
  std::atomic<bool> lost{false};
  std::atomic<int> left{0};
  std::atomic<int> posted{0};
  std::thread producer([&] {
    while (!done.load()) {
      const int before = taken.load();
      if (!pacing.leave(NewsPacing::kEvents, now.load())) {
        ++posted;
        continue;
      }
      ++left;
      // Wait until the UI side took it; a lost piece would wait for ever.
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (taken.load() == before && !done.load()) {
        if (std::chrono::steady_clock::now() > bound) {
          lost = true;
          return;
        }
        std::this_thread::yield();
      }
    }
  });
  // Until the producer has met both answers often enough (or a bound passed).
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; (left.load() < 2000 || posted.load() < 2000) && !lost.load() &&
                  std::chrono::steady_clock::now() < bound;
       ++i) {
    now += i % 50 == 0 ? 30 * kMs : 10 * kMs;  // now and then a gap that ends riding
    const unsigned news = i % 13 == 0 ? pacing.stop() : pacing.query(now.load());
    if ((news & NewsPacing::kEvents) != 0) {
      ++taken;
    }
  }
  // Whatever is still left is taken by the last stop.
  if ((pacing.stop() & NewsPacing::kEvents) != 0) {
    ++taken;
  }
  done = true;
  producer.join();
  EXPECT_FALSE(lost.load()) << "news was left for a query but no query or stop took it";
  EXPECT_GE(left.load(), 2000);
  EXPECT_GE(posted.load(), 2000);
}

}  // namespace
