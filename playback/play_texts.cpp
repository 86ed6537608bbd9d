// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/play_texts.h"

#include <cmath>

namespace {
constexpr double kVolumeMaximum = 127.0;

// A number right-aligned in at least two places, as "%2d" formats it, without a format parser:
// the texts that use it are made every 10 ms while playing.
QString inTwoPlaces(qint64 number) {
  return QString::number(number).rightJustified(2, u' ');
}
}  // namespace

QString formatPlayTime(qint32 positionMs) {
  const qint32 minutes = positionMs / 1000 / 60;
  const qint32 seconds = positionMs / 1000 % 60;
  return inTwoPlaces(minutes) + u':' + inTwoPlaces(seconds);
}

int volumePercent(int sliderPosition) {
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  return static_cast<int>(std::nearbyint(sliderPosition / kVolumeMaximum * 100.0));
}

QString volLevHint(int volume, int progress) {
  return QStringLiteral("Volume: ") + QString::number(volume) + QStringLiteral("% / Progress: ") +
         QString::number(progress) + QStringLiteral("%");
}

QString paddedVolLevHint(qint64 volume, int progress) {
  return QStringLiteral("Volume: ") + inTwoPlaces(volume) + QStringLiteral("% / Progress: ") +
         inTwoPlaces(progress) + u'%';
}

QString totalHint(qint32 length) {
  return QStringLiteral("Total: ") + QString::number(length);
}
