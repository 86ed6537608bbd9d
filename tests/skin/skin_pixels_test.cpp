// SPDX-License-Identifier: GPL-3.0-or-later
// The 1x pictures as the program carries them: each embedded one is its PNG file's picture and is
// read in place, and bytes that are not one whole picture give none.
#include "ui/skin_pixels.h"

#include <QDirIterator>
#include <QImage>
#include <QResource>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

QImage colours(QImage::Format format) {
  QImage image(5, 3, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgba(40 * x + 7, 60 * y + 3, 255 - 30 * x, 50 * (x + y) + 10));
    }
  }
  return image.convertToFormat(format);
}

const uchar* bytesOf(const QByteArray& bytes) {
  return reinterpret_cast<const uchar*>(bytes.constData());
}

TEST(SkinPixels, EveryEmbeddedPictureIsItsPngFileReadInPlace) {
  int pictures = 0;
  for (QDirIterator it(QStringLiteral(":/skin"), {QStringLiteral("*.pixels")}, QDir::Files); it.hasNext();) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    const QResource resource(path);
    ASSERT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
    const QImage ours = skin_pixels::picture(resource.data(), resource.size());
    QString png = path;
    png.replace(QStringLiteral(".pixels"), QStringLiteral(".png"));
    const QImage qts(png);
    ASSERT_FALSE(qts.isNull());
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.format(), qts.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    EXPECT_EQ(ours, qts.convertToFormat(ours.format()));
    // No copy: the image is the embedded bytes.
    EXPECT_EQ(ours.constBits(), resource.data() + skin_pixels::kHeaderBytes);
    ++pictures;
  }
  // The 30 pictures of the windows and the program icon at five sizes.
  EXPECT_EQ(pictures, 35);
}

TEST(SkinPixels, APictureComesBackAsItWasWrittenAlignedOrNot) {
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
    SCOPED_TRACE(format);
    const QImage image = colours(format);
    const QByteArray bytes = skin_pixels::encode(image);
    ASSERT_EQ(bytes.size(), skin_pixels::kHeaderBytes + 5 * 3 * 4);
    const QImage inPlace = skin_pixels::picture(bytesOf(bytes), bytes.size());
    EXPECT_EQ(inPlace, image);
    EXPECT_EQ(inPlace.format(), format);
    EXPECT_EQ(inPlace.constBits(), bytesOf(bytes) + skin_pixels::kHeaderBytes);
    // One byte off a word boundary: read through a copy of its own.
    std::vector<uchar> shifted(static_cast<size_t>(bytes.size()) + 1);
    std::memcpy(shifted.data() + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
    const QImage copied = skin_pixels::picture(shifted.data() + 1, bytes.size());
    EXPECT_EQ(copied, image);
    EXPECT_NE(copied.constBits(), shifted.data() + 1 + skin_pixels::kHeaderBytes);
  }
}

TEST(SkinPixels, WhatIsNotOneWholePictureGivesNone) {
  const QByteArray whole = skin_pixels::encode(colours(QImage::Format_RGB32));
  const auto withWord = [&](int index, quint32 value) {
    QByteArray bytes = whole;
    std::memcpy(bytes.data() + 4 * index, &value, sizeof(value));
    return bytes;
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"part of the header", whole.left(skin_pixels::kHeaderBytes - 1)},
      {"header only", whole.left(skin_pixels::kHeaderBytes)},
      {"a pixel short", whole.chopped(4)},
      {"a byte too many", whole + '\0'},
      {"another magic word", withWord(0, 0x474e5089)},
      {"no width", withWord(1, 0)},
      {"no height", withWord(2, 0)},
      {"a width past any picture", withWord(1, 0x40000000)},
      {"premultiplied pixels", withWord(3, QImage::Format_ARGB32_Premultiplied)},
      {"no format", withWord(3, QImage::Format_Invalid)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(skin_pixels::picture(bytesOf(c.bytes), c.bytes.size()).isNull());
  }
  EXPECT_TRUE(skin_pixels::picture(nullptr, 0).isNull());
  // Only the two formats the PNG decoding gives are written.
  EXPECT_TRUE(skin_pixels::encode(QImage()).isEmpty());
  EXPECT_TRUE(skin_pixels::encode(colours(QImage::Format_ARGB32_Premultiplied)).isEmpty());
}

}  // namespace
