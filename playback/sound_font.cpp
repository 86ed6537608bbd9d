// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/sound_font.h"

#include <QtGlobal>

// Picks the SoundFont path; an empty variable falls back to the default.
QString soundFontPath() {
  const QString chosen = qEnvironmentVariable(kSoundFontVariable);
  return chosen.isEmpty() ? QString::fromUtf8(kDefaultSoundFont) : chosen;
}
