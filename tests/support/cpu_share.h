// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// Whether this machine gives a thread its CPU now. On a virtual machine whose host takes the
// CPU away (a CI run once ran every test for minutes five to ten times slower than usual), no
// player keeps real time, and a test that hears the output against the clock judges nothing.

// The share of one CPU that a busy thread of this process gets over `ms` milliseconds: near 1
// on a machine that runs it.
double busyThreadCpuShare(int ms);

// Waits until a busy thread gets at least `share` of a CPU over a stretch of `ms` milliseconds,
// trying again after a pause as long, for at most `boundMs`. The milliseconds waited before the
// stretch that had it, or nullopt when the bound passed first.
std::optional<int> waitForTheCpu(double share, int ms, int boundMs);
