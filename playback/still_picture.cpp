// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/still_picture.h"

#include <QByteArrayView>

#include "playback/regular_file.h"

namespace {

// A JPEG's frame header may follow large metadata segments (EXIF, ICC profiles).
constexpr qint64 kHeadBytes = 256 * 1024;

quint32 bigEndian(const QByteArray& bytes, qsizetype at, int count) {
  quint32 value = 0;
  for (int i = 0; i < count; ++i) {
    // The cast keeps bytes of 0x80 and above from being sign-extended into the higher bits.
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int count) {
  quint32 value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

QSize sizeOf(quint64 width, quint64 height) {
  // Clamped so the product stays meaningful in a QSize of ints.
  constexpr quint64 kMax = 1u << 30;
  return QSize(int(std::min(width, kMax)), int(std::min(height, kMax)));
}

// The first start-of-frame segment of a JPEG: its height and width.
std::optional<QSize> jpegSize(const QByteArray& bytes) {
  // Starts after the two-byte start-of-image marker.
  qsizetype at = 2;
  // A frame header is read up to byte at + 8, the end of its width.
  while (at + 9 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) {
      return std::nullopt;
    }
    const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) {
      ++at;  // fill byte
      continue;
    }
    // C4, C8 and CC lie in the range but are no frame headers (C4 holds Huffman tables).
    const bool startOfFrame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      return sizeOf(bigEndian(bytes, at + 7, 2), bigEndian(bytes, at + 5, 2));
    }
    const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    // The length counts its own two bytes but not the marker: a segment of length 16 moves on by
    // 18. Each step is at least 2, so the loop ends.
    at += standalone ? 2 : 2 + bigEndian(bytes, at + 2, 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<QSize> stillPictureSize(const QByteArray& head) {
  // The signature takes 8 bytes, the chunk's length and type 8 more, so the width starts at 16.
  if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24 && head.mid(12, 4) == "IHDR") {
    return sizeOf(bigEndian(head, 16, 4), bigEndian(head, 20, 4));
  }
  if ((head.startsWith("GIF87a") || head.startsWith("GIF89a")) && head.size() >= 10) {
    return sizeOf(littleEndian(head, 6, 2), littleEndian(head, 8, 2));
  }
  if (head.startsWith("BM") && head.size() >= 26) {
    // BITMAPINFOHEADER and later: 32-bit width and height (negative height: top-down rows).
    const auto height = qint32(littleEndian(head, 22, 4));
    // Widened before the sign is turned, since the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    return sizeOf(littleEndian(head, 18, 4), quint64(height < 0 ? -qint64(height) : height));
  }
  if (head.startsWith("\xFF\xD8\xFF")) {
    return jpegSize(head);
  }
  if (head.startsWith("RIFF") && head.size() >= 30 && head.mid(8, 4) == "WEBP") {
    const QByteArray chunk = head.mid(12, 4);
    if (chunk == "VP8X") {
      // Stored as 24-bit values less one: 1919 stands for a width of 1920.
      return sizeOf(littleEndian(head, 24, 3) + 1, littleEndian(head, 27, 3) + 1);
    }
    if (chunk == "VP8L" && head.size() >= 25) {
      const quint32 bits = littleEndian(head, 21, 4);
      // Two packed 14-bit fields, each one less than the size: width lowest, then height.
      return sizeOf((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8 ") {
      // The upper two bits of each word are a scaling hint, not size.
      return sizeOf(littleEndian(head, 26, 2) & 0x3FFF, littleEndian(head, 28, 2) & 0x3FFF);
    }
  }
  return std::nullopt;
}

std::optional<QSize> stillPictureSizeOfFile(const QString& path) {
  const std::optional<QByteArray> head = readRegularFileHead(path, kHeadBytes);
  return head ? stillPictureSize(*head) : std::nullopt;
}
