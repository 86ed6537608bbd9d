// SPDX-License-Identifier: GPL-3.0-or-later
// A step of the build: converts one committed skin picture to the pixels the program embeds
// (ui/skin_pixels.h), decoded by the same code that decodes the pictures it carries as PNG.
//
//   quorvi_skin_pixels <picture.png> <picture.pixels>
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

#include "ui/png_picture.h"
#include "ui/skin_pixels.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quorvi_skin_pixels <picture.png> <picture.pixels>\n", stderr);
    return 2;
  }
  const QString inPath = QString::fromLocal8Bit(argv[1]);
  const QString outPath = QString::fromLocal8Bit(argv[2]);
  QFile in(inPath);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quorvi_skin_pixels: cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray pixels = skin_pixels::encode(decodePngPicture(in.readAll()));
  if (pixels.isEmpty()) {
    std::fprintf(stderr, "quorvi_skin_pixels: %s is not a PNG picture\n", argv[1]);
    return 1;
  }
  QSaveFile out(outPath);
  if (!out.open(QIODevice::WriteOnly) || out.write(pixels) != pixels.size() || !out.commit()) {
    std::fprintf(stderr, "quorvi_skin_pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
