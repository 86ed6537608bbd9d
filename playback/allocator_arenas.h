// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libmpv starts a dozen threads for each engine, and glibc's allocator gives threads arenas of
// their own (up to eight per core) that keep their pages after the threads end: every engine
// replaced or abandoned after a stalled read would leave megabytes behind for good. Two arenas
// keep the process's memory flat; the few threads that allocate at once hardly contend. Large
// blocks get pages of their own and free pages go back at once, whatever was freed before.
// Call once at the start of the process, before any thread is started.
void limitAllocatorArenas();
