#include "playback/sound_font.h"

#include <QtGlobal>

QString soundFontPath() {
  const QString chosen = qEnvironmentVariable(kSoundFontVariable);
  return chosen.isEmpty() ? QString::fromUtf8(kDefaultSoundFont) : chosen;
}
