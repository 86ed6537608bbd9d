// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the General MIDI SoundFont for MIDI files is: the file the environment variable
// QUORVI_SOUNDFONT names, or else the system's default (Debian's `default-GM.sf2` alternative,
// which the installed SoundFont package provides).
inline constexpr const char* kSoundFontVariable = "QUORVI_SOUNDFONT";
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

QString soundFontPath();
