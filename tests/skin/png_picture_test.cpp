// SPDX-License-Identifier: GPL-3.0-or-later
// The skin's own PNG decoding: every embedded picture comes out as Qt's reader gives it, and
// anything that is not a whole PNG file gives no picture instead of a partial or garbage one.
#include "ui/png_picture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray pngBytesOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PngPicture, EveryEmbeddedPictureIsQtsReadingPixelForPixel) {
  int pictures = 0;
  int transparent = 0;
  for (QDirIterator it(QStringLiteral(":/skin"), {QStringLiteral("*.png")}, QDir::Files); it.hasNext();) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    const QImage ours = decodePngPicture(fileBytes(path));
    const QImage qts(path);
    ASSERT_FALSE(qts.isNull());
    ASSERT_FALSE(ours.isNull());
    // Opaque pictures keep an opaque format: the colour key and the window shape read them so.
    EXPECT_EQ(ours.format(), qts.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    EXPECT_EQ(ours, qts.convertToFormat(ours.format()));
    ++pictures;
    transparent += qts.hasAlphaChannel() ? 1 : 0;
  }
  // The set holds opaque pictures and transparent icons (palette with a transparent entry).
  EXPECT_GT(pictures, 60);
  EXPECT_GT(transparent, 0);
}

TEST(PngPicture, ColourTypesTheSkinDoesNotUseStillComeOutExact) {
  QImage colours(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < colours.height(); ++y) {
    for (int x = 0; x < colours.width(); ++x) {
      colours.setPixel(x, y, qRgba(40 * x + 7, 60 * y + 3, 255 - 30 * x, 50 * (x + y) + 10));
    }
  }
  const struct {
    const char* name;
    QImage image;
  } cases[] = {
      {"grey", colours.convertToFormat(QImage::Format_Grayscale8)},
      {"alpha, not premultiplied", colours},
      {"opaque", colours.convertToFormat(QImage::Format_RGB32)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage written = QImage::fromData(pngBytesOf(c.image));
    const QImage ours = decodePngPicture(pngBytesOf(c.image));
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours, written.convertToFormat(ours.format()));
  }
}

TEST(PngPicture, WhatIsNotAWholePngFileGivesNoPicture) {
  const QByteArray whole = fileBytes(QStringLiteral(":/skin/background.png"));
  ASSERT_GT(whole.size(), 1000);
  QByteArray badChecksum = whole;
  badChecksum[whole.size() / 2] = static_cast<char>(badChecksum[whole.size() / 2] ^ 0x5a);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"signature only", whole.left(8)},
      {"header only", whole.left(33)},
      {"cut in its pixel data", whole.left(whole.size() / 2)},
      {"a changed byte in its pixel data", badChecksum},
      {"not a PNG file", QByteArray("GIF89a not a picture at all")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(decodePngPicture(c.bytes).isNull());
  }
}

}  // namespace
