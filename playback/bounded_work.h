// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work that may block for ever — a read of a user's file on a share that stopped answering, the
// teardown of an engine caught in such a read — runs on a thread of its own, and the caller
// waits for it only up to a bound. Work that has not finished by then is left to its thread,
// which nobody joins; when it ends (the share answers at last) its result is dropped.
//
// The work must own everything it touches (capture by value): the caller may be long gone when
// it runs on. While any such thread is still running at the process's exit, the process ends at
// once with its exit status instead of running static destructors under it (see bounded_work.cpp).
namespace bounded_work {

// Runs `work` and waits up to `bound`. True when it finished in time (its thread is joined);
// false when it was left running. `running`, when given, counts the thread for as long as it
// lives; it must be a counter that outlives every thread (a static one).
bool runWithin(std::function<void()> work, std::chrono::milliseconds bound,
               std::atomic<int>* running = nullptr);

// Runs `work` (returning a T) and waits up to `bound`; its result, or nothing when it was left
// running.
template <typename T, typename Work>
std::optional<T> resultWithin(Work work, std::chrono::milliseconds bound) {
  auto result = std::make_shared<std::optional<T>>();
  if (!runWithin([result, work = std::move(work)]() mutable { *result = work(); }, bound)) {
    return std::nullopt;
  }
  return std::move(*result);
}

// How many threads of left work are still running now.
int leftRunning();

}  // namespace bounded_work
