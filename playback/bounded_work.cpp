// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/bounded_work.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace bounded_work {
namespace {

std::atomic<int> gLeftRunning{0};

// A thread blocked in a read that never returns would hold the exit: static destructors would
// run under it (libmpv's among them) and then nothing useful would be waited for. The process
// ends at once instead, with the status it was ending with.
void endWithoutLeftWork(int status, void*) {
  if (gLeftRunning.load() > 0) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
}

struct Completion {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool left = false;  // the caller stopped waiting
};

}  // namespace

bool runWithin(std::function<void()> work, std::chrono::milliseconds bound, std::atomic<int>* running) {
  static std::once_flag registered;
  std::call_once(registered, [] { on_exit(&endWithoutLeftWork, nullptr); });
  auto completion = std::make_shared<Completion>();
  if (running != nullptr) {
    ++*running;
  }
  std::thread thread([completion, work = std::move(work), running]() mutable {
    work();
    work = nullptr;  // whatever the work owned goes here, on this thread
    if (running != nullptr) {
      --*running;
    }
    const std::lock_guard lock(completion->mutex);
    completion->done = true;
    if (completion->left) {
      --gLeftRunning;
    }
    completion->finished.notify_all();
  });
  std::unique_lock lock(completion->mutex);
  if (completion->finished.wait_for(lock, bound, [&] { return completion->done; })) {
    lock.unlock();
    thread.join();
    return true;
  }
  completion->left = true;
  ++gLeftRunning;
  lock.unlock();
  thread.detach();
  return false;
}

int leftRunning() {
  return gLeftRunning.load();
}

}  // namespace bounded_work
