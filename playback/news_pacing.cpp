// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/news_pacing.h"

bool NewsPacing::leave(News news, int64_t now) {
  if ((state_.load(std::memory_order_acquire) & kRiding) == 0) {
    return false;
  }
  const int64_t tick = tick_.load(std::memory_order_relaxed);
  const int64_t nextQuery = lastQuery_.load(std::memory_order_relaxed) + tick;
  // A query already late is not counted on; a frame waits only for one that is close.
  if (now > nextQuery + kLateToleranceNs || (news == kFrame && nextQuery - now > kFrameWaitNs)) {
    return false;
  }
  // Riding may have ended since the load above: then the bit just set is taken by nobody but a
  // later query, which does no harm, and the caller posts as usual.
  return (state_.fetch_or(news, std::memory_order_acq_rel) & kRiding) != 0;
}

unsigned NewsPacing::query(int64_t now) {
  const int64_t since = now - lastQuery_.load(std::memory_order_relaxed);
  if (since >= kSameTickNs) {
    lastQuery_.store(now, std::memory_order_relaxed);
    tick_.store(since, std::memory_order_relaxed);
  }
  const bool ticking = tick_.load(std::memory_order_relaxed) <= kMaxTickNs;
  return state_.exchange(ticking ? kRiding : 0u, std::memory_order_acq_rel) & kNewsMask;
}

bool NewsPacing::rearmFallback(int64_t now) {
  if (!riding() || now - fallbackArmed_ < kFallbackRearmNs) {
    return false;
  }
  fallbackArmed_ = now;
  return true;
}

unsigned NewsPacing::stop() {
  fallbackArmed_ = kNever;
  lastQuery_.store(kNever, std::memory_order_relaxed);
  tick_.store(kMaxTickNs + 1, std::memory_order_relaxed);
  return state_.exchange(0u, std::memory_order_acq_rel) & kNewsMask;
}
