// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/wake_signal.h"

void WakeSignal::wake() {
  {
    const std::lock_guard lock(mutex_);
    pending_ = true;
  }
  woken_.notify_one();
}

void WakeSignal::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before sleeping, so an earlier wake() ends the wait at once; spurious
  // wake-ups sleep on.
  woken_.wait_for(lock, timeout, [this] { return pending_; });
  pending_ = false;
}
