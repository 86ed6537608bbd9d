// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the messages of the audio libraries the media engine tries its outputs through
// (PipeWire, ALSA, JACK) off standard error: without a sound card or server each of them
// complains while the engine looks for one, a screenful before the one line that matters. Why
// no output could play is the engine's to say, in the error box and its line on standard error.
// A log level the user set for PipeWire (PIPEWIRE_DEBUG) is kept. Call it first thing in main,
// before the engine exists; the libraries are loaded with the program.
void keepAudioLibrariesQuiet();
