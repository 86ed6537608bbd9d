// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

// The face behind `font`, looked up once per font (not per paint): invalid unless `font`
// resolves to a face with fixed-size strikes only (a bitmap face, whose other strikes Qt does
// not know; device_text.h draws them).
struct BitmapFace {
  QString file;       // the face's font file
  int pixelSize = 0;  // the strike Qt draws at a ratio of 1
  bool isValid() const { return !file.isEmpty() && pixelSize > 0; }
};
BitmapFace bitmapFaceOf(const QFont& font);
