// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/allocator_arenas.h"

#include <malloc.h>

void limitAllocatorArenas() {
  constexpr int kArenas = 2;
  mallopt(M_ARENA_MAX, kArenas);
}
