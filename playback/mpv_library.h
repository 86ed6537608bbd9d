// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/lazy_library.h"

// libmpv, opened when the first engine starts (lazy_library.h). While it is unusable,
// mpv_create() returns null, as libmpv's own does when it cannot start, and the open that wanted
// an engine fails with the playback library's error; every other libmpv function takes what
// mpv_create() returned.

// The file opened: the soname of the libmpv whose headers the program is built with.
inline constexpr char kMpvLibraryFile[] = "libmpv.so.2";

// `file` as the program would use it as libmpv: unusable unless it serves the headers' major
// client API version and has every function the program calls.
LazyLibrary openMpvLibrary(const char* file);

// The program's libmpv (kMpvLibraryFile), opened on the first call of this or of any libmpv
// function, from any thread.
const LazyLibrary& programMpvLibrary();
