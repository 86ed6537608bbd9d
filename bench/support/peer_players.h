// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "bench/support/process_cost.h"

// The skinned players a user might pick instead, each playing the same file as Quorvi on a
// private Xvfb, with a private home (configuration, caches, runtime folder) chosen here, measured
// the same way: the player's CPU and its X server's over the span, its peak resident set.
// A first start, not measured, warms the caches and lets the player write its plugin list.

struct PeerCost {
  bool installed = false;
  Cost cost;
  // The player's own report says it played through the span: its position moved by about the
  // span's length (a player that sat idle would make a meaningless ratio).
  bool played = false;
  QString playedText;  // the positions it reported, or why it did not play
};

// Audacious's Winamp-classic skinned interface on Qt (the skins-qt interface plugin, `--qt`),
// audio through its SDL output with SDL's dummy driver. Its position comes from audtool over a
// private session bus.
PeerCost measureAudacious(const QString& file, int seconds);
inline constexpr const char* kAudaciousLabel = "Audacious (skins-qt, SDL dummy audio)";

// Qmmp's skinned interface with its null output; its position comes from `qmmp --status`.
PeerCost measureQmmp(const QString& file, int seconds);
inline constexpr const char* kQmmpLabel = "Qmmp (skinned, null output)";
