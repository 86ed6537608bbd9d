// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/cpu_share.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Measures how much CPU a thread really gets, by spinning for a while and dividing its own CPU
// time by the wall time that passed. The waiting function repeats this until the share suffices.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

double busyThreadCpuShare(int ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::milliseconds(ms);
  const double cpuStart = threadCpuSeconds();
  // Volatile keeps the compiler from removing the loop.
  volatile unsigned spin = 0;
  while (Clock::now() < end) {
    for (int i = 0; i < 1000; ++i) {
      spin = spin + 1;
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return wall > 0 ? (threadCpuSeconds() - cpuStart) / wall : 1.0;
}

std::optional<int> waitForTheCpu(double share, int ms, int boundMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (;;) {
    const int waited =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    if (busyThreadCpuShare(ms) >= share) {
      return waited;
    }
    // Checked only after a measurement, so even a bound of 0 tries once; the total wait can exceed
    // the bound by a stretch.
    if (waited >= boundMs) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}
