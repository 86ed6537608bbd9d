// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/lazy_library.h"

// FFmpeg's libraries (libavformat with the libavcodec and libavutil it brings), opened when one
// of our own looks at a file first needs them (lazy_library.h). While they are unusable, every
// call that starts a look (a context, a packet, a buffer, a decoder, an option) fails as
// FFmpeg's own fail when out of memory, and the look finds nothing.

// The program's FFmpeg, opened on the first call of this or of any FFmpeg function, from any
// thread: unusable unless each library has the major version of the headers the program is
// built with and every function the program calls.
const LazyLibrary& programFfmpegLibrary();
