// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// The window definitions name Windows faces ("Terminal", "Bauhaus 93", "Ultra 911",
// "MS Sans Serif"). They do not exist on Linux; each name is mapped to a list of substitutes
// from Debian's font packages, so a missing face is replaced silently by the closest one there is.
void installFontSubstitutes();

// A font of `family` whose characters are `pixelHeight` pixels high. Where the first substitute
// of a face runs narrower than the face it stands for, the font is widened so that a label's text
// keeps the width it was laid out with.
QFont skinFont(const QString& family, int pixelHeight, bool underline = false);

// skinFont for text that Qt's own widgets draw. Qt knows only one strike of a bitmap face (the
// terminal face's 12-pixel one), so on a screen scaled by `devicePixelRatio` such text would come
// out at a fraction of its height; there the face's scalable fallbacks draw it instead.
QFont skinFontForQtText(const QString& family, int pixelHeight, qreal devicePixelRatio);
