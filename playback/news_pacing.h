// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

// When libmpv's news (queued events, a new video frame) reach the UI thread. Each piece of news
// normally costs the UI thread a wake-up of its own: a queued call posted from libmpv's thread.
// While the window asks for the position on its 10 ms tick, the UI thread wakes up anyway, so
// news that may wait for that query rides along with it instead:
// - events wait for the next query as long as one is due within its usual distance (the
//   position they carry is stamped with the moment libmpv told it, so waiting does not age it);
// - a new frame waits only when the query is due within kFrameWaitNs, so a frame is never
//   shown more than a few milliseconds late.
// Queries count as a tick while they come at most kMaxTickNs apart. News that was left for a
// query that then does not come is taken by the backend's own timer, which runs out between
// kFallbackMs - kFallbackRearmNs and kFallbackMs after the last query (restarting a timer costs
// more than the rest of a query, so rearmFallback() asks for a restart once every
// kFallbackRearmNs, not per tick).
//
// No Qt, no engine: the backend calls it from both sides, the tests with tables of times.
// Thread safety: `leave` runs on libmpv's threads, the rest on the UI thread. Whether news was
// left is decided with one atomic word, so news is either taken by a query or posted.
class NewsPacing {
 public:
  enum News : unsigned {
    kEvents = 1u << 0,
    kFrame = 1u << 1,
  };

  static constexpr int64_t kMaxTickNs = 20'000'000;
  static constexpr int64_t kFrameWaitNs = 4'000'000;
  // How much later than its usual distance a query may come for events still to wait for it.
  static constexpr int64_t kLateToleranceNs = 3'000'000;
  // Queries closer together than this are the same tick (it reads the position several times).
  static constexpr int64_t kSameTickNs = 1'000'000;
  static constexpr int kFallbackMs = 40;
  static constexpr int64_t kFallbackRearmNs = kMaxTickNs;

  // libmpv's thread: `news` came at `now`. True when it was left for the next query; false when
  // the caller must post it to the UI thread itself.
  bool leave(News news, int64_t now);

  // UI thread: a position query at `now`. Returns the news left for it (a mask of News).
  unsigned query(int64_t now);

  // UI thread, after a query at `now`: whether the fallback timer must be restarted (news is
  // left for queries and the timer was last restarted kFallbackRearmNs ago or more, or not since
  // the last stop).
  bool rearmFallback(int64_t now);

  // UI thread: no query came for kFallbackMs; news is posted again from now on, until two queries
  // a tick apart come. Returns the news left so far.
  unsigned stop();

  // Whether news is left for queries now (the backend keeps its fallback timer running then).
  bool riding() const { return (state_.load(std::memory_order_acquire) & kRiding) != 0; }

 private:
  static constexpr unsigned kRiding = 1u << 2;
  static constexpr unsigned kNewsMask = kEvents | kFrame;

  // Long before any query (and far enough from the end of the range to subtract from).
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::min() / 2;

  std::atomic<unsigned> state_{0};
  // Written by the UI thread only.
  std::atomic<int64_t> lastQuery_{kNever};
  std::atomic<int64_t> tick_{0};
  int64_t fallbackArmed_ = kNever;
};
