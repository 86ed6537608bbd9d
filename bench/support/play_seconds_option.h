// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the Google benchmarks the command line selects, with `--play-seconds=N` taken out of the
// arguments first; returns N, or `defaultSeconds` when the option is not given. The benchmarks
// that compare playback cost play each file for N seconds after the timed benchmarks.
int runBenchmarksTakingPlaySeconds(int argc, char** argv, int defaultSeconds);
