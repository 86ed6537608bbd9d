// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Lets one thread sleep until another tells it that there is something to look at. A wake-up
// that comes while nobody sleeps is kept for the next wait, so nothing told between a look and
// the sleep after it is lost.
class WakeSignal {
 public:
  // Any thread; returns at once (a short lock, no wait).
  void wake();
  // Sleeps until a wake() since the last wait returned, or until `timeout` passed.
  void waitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool pending_ = false;
};
