// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/play_seconds_option.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

int runBenchmarksTakingPlaySeconds(int argc, char** argv, int defaultSeconds) {
  constexpr std::string_view kOption = "--play-seconds=";
  int playSeconds = defaultSeconds;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], kOption.data(), kOption.size()) == 0) {
      // The last occurrence wins. "--play-seconds=20" gives 20; text that does not start with a
      // number gives 0, not the default.
      playSeconds = std::atoi(argv[i] + kOption.size());
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = int(rest.size());
  // `rest` still starts with argv[0], the program name Initialize expects ahead of the flags.
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return playSeconds;
}
