// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playback/lazy_library.h"

// FluidSynth, opened when the first MIDI file is played (lazy_library.h). While it is unusable,
// new_fluid_settings() returns null, as FluidSynth's own does when out of memory, and no
// synthesizer is made; the log's routing is left as it is.

// The program's FluidSynth, opened on the first call of this or of any FluidSynth function,
// from any thread: unusable unless it has the major version of the headers the program is built
// with and every function the program calls.
const LazyLibrary& programFluidSynthLibrary();
