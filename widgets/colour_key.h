// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRgb>

class QWidget;

// The skin's colour key: pure red (255, 0, 0) is never seen. On an X server the main window's
// shape leaves those pixels out (SkinForm); natively on Wayland, where windows have no shape,
// the window has an alpha channel and the key is drawn as alpha 0.
namespace colour_key {

inline constexpr QRgb kKey = 0xffff0000u;  // opaque pure red

// Whether `pixel` is the key, whatever its alpha.
constexpr bool isKey(QRgb pixel) {
  return (pixel | 0xff000000u) == kKey;
}

// `image` as ARGB32 with the key as alpha 0 (its colour kept) and every other pixel opaque.
QImage keyAsAlpha(const QImage& image);

// Whether the window `widget` lies in draws the key as alpha 0: SkinForm gives its window an
// alpha channel (Qt::WA_TranslucentBackground) exactly then.
bool drawnAsAlpha(const QWidget* widget);

}  // namespace colour_key
