// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/png_picture.h"

#include <png.h>

#include <QSysInfo>

namespace {

// libpng's reader state, freed however the decoding ends (freeing twice is harmless).
struct PngReading {
  png_image png{};
  PngReading() { png.version = PNG_IMAGE_VERSION; }
  ~PngReading() { png_image_free(&png); }
  PngReading(const PngReading&) = delete;
  PngReading& operator=(const PngReading&) = delete;
};

}  // namespace

QImage decodePngPicture(const QByteArray& bytes) {
  PngReading reading;
  png_image& png = reading.png;
  if (png_image_begin_read_from_memory(&png, bytes.constData(), static_cast<size_t>(bytes.size())) == 0) {
    return {};
  }
  const bool transparent = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (png.width == 0 || png.height == 0 || png.width > kMaxPictureSide || png.height > kMaxPictureSide) {
    return {};
  }
  QImage image(static_cast<int>(png.width), static_cast<int>(png.height),
               transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) {
    return {};
  }
  // QImage's 32-bit pixels are 0xAARRGGBB words: in memory B, G, R, A on a little-endian
  // machine, A, R, G, B on a big-endian one. Opaque files get an alpha of 255, as RGB32 wants.
  png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  const auto rowStride = static_cast<png_int_32>(image.bytesPerLine());
  if (png_image_finish_read(&png, nullptr, image.bits(), rowStride, nullptr) == 0) {
    return {};
  }
  return image;
}
