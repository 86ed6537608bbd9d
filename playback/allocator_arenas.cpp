// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/allocator_arenas.h"

#include <malloc.h>

void limitAllocatorArenas() {
  constexpr int kArenas = 2;
  mallopt(M_ARENA_MAX, kArenas);
  // Fixed, these two stop glibc from raising them after a large block is freed (up to 32 and
  // 64 MB): an ended engine's buffers would then stay in an arena's top, which malloc_trim does
  // not shrink outside the main arena, about 10 MB resident for good in one teardown of eight.
  constexpr int kLargeBytes = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBytes);
  mallopt(M_TRIM_THRESHOLD, kLargeBytes);
}
