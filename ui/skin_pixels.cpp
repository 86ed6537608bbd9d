// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin_pixels.h"

#include <cstdint>
#include <cstring>

#include "ui/png_picture.h"

namespace skin_pixels {

namespace {

// Flattens a 32-bit QImage into one block of bytes and reads such a block back. encode writes a
// four-word header and then unpadded rows, and picture checks that header against the block's
// length before it builds an image. Both directions accept the same two formats, and the row
// arithmetic relies on their four bytes per pixel.
bool supported(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

}  // namespace

QByteArray encode(const QImage& image) {
  if (image.isNull() || !supported(image.format())) {
    return {};
  }
  const auto width = static_cast<quint32>(image.width());
  const auto height = static_cast<quint32>(image.height());
  const quint32 header[] = {kMagic, width, height, static_cast<quint32>(image.format())};
  static_assert(sizeof(header) == kHeaderBytes);
  // Widened before multiplying, so the sizes are not computed in int. A 3 x 2 image has 12-byte
  // rows and fills 16 + 24 = 40 bytes.
  const qsizetype rowBytes = qsizetype{image.width()} * 4;
  QByteArray bytes(kHeaderBytes + rowBytes * image.height(), Qt::Uninitialized);
  std::memcpy(bytes.data(), header, sizeof(header));
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(bytes.data() + kHeaderBytes + rowBytes * y, image.constScanLine(y),
                static_cast<size_t>(rowBytes));
  }
  return bytes;
}

QImage picture(const uchar* data, qsizetype size) {
  if (data == nullptr || size < kHeaderBytes) {
    return {};
  }
  quint32 header[4];
  // Copied out because data may not be aligned for 32-bit reads.
  std::memcpy(header, data, sizeof(header));
  const auto [magic, width, height, format] = header;
  const auto imageFormat = static_cast<QImage::Format>(format);
  if (magic != kMagic || width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      !supported(imageFormat)) {
    return {};
  }
  const qsizetype rowBytes = qsizetype{width} * 4;
  // The length must match exactly: a truncated block and one with trailing bytes both give a null
  // image.
  if (size != kHeaderBytes + rowBytes * height) {
    return {};
  }
  const uchar* pixels = data + kHeaderBytes;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  if (reinterpret_cast<std::uintptr_t>(pixels) % alignof(quint32) == 0) {
    return QImage(pixels, w, h, rowBytes, imageFormat);
  }
  // QImage reads its pixels as 32-bit words: bytes not aligned for that are copied row by row.
  QImage copy(w, h, imageFormat);
  if (copy.isNull()) {
    return {};
  }
  for (int y = 0; y < h; ++y) {
    std::memcpy(copy.scanLine(y), pixels + rowBytes * y, static_cast<size_t>(rowBytes));
  }
  return copy;
}

}  // namespace skin_pixels
