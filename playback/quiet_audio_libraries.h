// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class LazyLibrary;

// Keeps the messages of the audio libraries the media engine tries its outputs through
// (PipeWire, ALSA, JACK) off standard error: without a sound card or server each of them
// complains while the engine looks for one, a screenful before the one line that matters. Why
// no output could play is the engine's to say, in the error box and its line on standard error.

// PipeWire's part, first thing in main, before any thread: its log level, which it reads from
// the environment when the engine first connects. A level the user set (PIPEWIRE_DEBUG) is kept.
void keepAudioLibrariesQuiet();

// ALSA's and JACK's part, once libmpv is opened and before its first engine starts: their
// message handlers, found among the libraries `mpv` brought with it (mpv_library.h).
void quietAudioLibrariesOf(const LazyLibrary& mpv);
