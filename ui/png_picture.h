// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// A PNG file's picture, decoded by libpng alone: no image plugins, no application object, safe
// on any thread. The skin's pictures are decoded this way while the application still connects
// to the display. An 8-bit file without a gamma or colour-space chunk (every skin picture) keeps
// its pixels exactly as Qt's reader gives them; other files come out as libpng's simplified
// reader converts them to 8-bit sRGB. RGB32 for a file without transparency, ARGB32 (not
// premultiplied) for one with an alpha channel or a transparent palette entry. Null for anything
// that is not a whole, valid PNG file.
QImage decodePngPicture(const QByteArray& bytes);

// The longest side a skin picture may have, in whatever form it is read: larger ones are refused
// before anything is allocated, and width * height * 4 cannot overflow.
inline constexpr quint32 kMaxPictureSide = 32768;
