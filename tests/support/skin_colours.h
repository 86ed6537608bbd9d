// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>
#include <algorithm>

// What a screenshot pixel of the skin shows, for the tests of the real window.

// The brushed metal of the background: not dark, not the red colour key.
inline bool isMetal(QRgb c) {
  return qGray(c) > 60 && (c & RGB_MASK) != 0xff0000u;
}
// The lit indicator of Play_on.
inline bool isLitGreen(QRgb c) {
  return qGreen(c) > 200 && qRed(c) < 180 && qBlue(c) < 80;
}
// The lit indicator of Pause_on.
inline bool isLitOrange(QRgb c) {
  return qRed(c) > 200 && qGreen(c) > 90 && qGreen(c) < 190 && qBlue(c) < 60;
}
// The unlit indicators are grey-brown: no channel far above the others.
inline bool isUnlit(QRgb c) {
  return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) < 60;
}
