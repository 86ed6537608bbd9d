// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/pass_medians.h"

#include <algorithm>

namespace {

// The CPU and memory part of a result: the result itself, or its `cost`.
template <typename Result>
const Cost& costOf(const Result& r) {
  return r.cost;
}
template <typename Result>
Cost& costOf(Result& r) {
  return r.cost;
}
const Cost& costOf(const Cost& c) {
  return c;
}
Cost& costOf(Cost& c) {
  return c;
}

// The median pass by total CPU (the lower of the two middle ones for an even count), with the
// highest peak memory of all and `ok` only when every pass was.
template <typename Result>
Result medianPass(const std::vector<Result>& passes) {
  if (passes.empty()) {
    return {};
  }
  std::vector<const Result*> order;
  for (const Result& pass : passes) {
    order.push_back(&pass);
  }
  std::sort(order.begin(), order.end(),
            [](const Result* a, const Result* b) { return costOf(*a).total() < costOf(*b).total(); });
  Result median = *order[(order.size() - 1) / 2];
  Cost& cost = costOf(median);
  cost.passTotals.clear();
  for (const Result& pass : passes) {
    cost.peakRssMb = std::max(cost.peakRssMb, costOf(pass).peakRssMb);
    cost.ok = cost.ok && costOf(pass).ok;
    cost.passTotals.push_back(costOf(pass).total());
  }
  return median;
}

}  // namespace

Cost medianOf(const std::vector<Cost>& passes) {
  return medianPass(passes);
}

ProgramCost medianOf(const std::vector<ProgramCost>& passes) {
  ProgramCost median = medianPass(passes);
  for (const ProgramCost& pass : passes) {
    median.starsMoving = median.starsMoving && pass.starsMoving;
  }
  return median;
}

PeerCost medianOf(const std::vector<PeerCost>& passes) {
  PeerCost median = medianPass(passes);
  for (const PeerCost& pass : passes) {
    median.installed = median.installed && pass.installed;
    if (!pass.played && median.played) {
      median.played = false;
      median.playedText = pass.playedText;
    }
  }
  return median;
}

VideoCost medianOf(const std::vector<VideoCost>& passes) {
  VideoCost median = medianPass(passes);
  for (const VideoCost& pass : passes) {
    median.pictureMoving = median.pictureMoving && pass.pictureMoving;
  }
  return median;
}
