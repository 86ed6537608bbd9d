// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "bench/support/peer_players.h"
#include "bench/support/process_cost.h"
#include "bench/support/quorvi_runs.h"
#include "bench/support/video_window.h"

// One figure from several passes of the same measurement, taken in turn with the others of the
// run: the machine's load drifts over minutes, and a single pass of a 10 s span moves by a third
// on a busy machine. The CPU figure is the median pass's (by total CPU, the program's and its X
// server's split as in that pass); the peak memory is the highest of all passes; a pass that
// failed, did not play or stood still makes the whole figure so. Cost::passTotals lists them all.
Cost medianOf(const std::vector<Cost>& passes);
ProgramCost medianOf(const std::vector<ProgramCost>& passes);
PeerCost medianOf(const std::vector<PeerCost>& passes);
VideoCost medianOf(const std::vector<VideoCost>& passes);
