// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/file_name.h"

namespace {

// Converts file names between raw bytes and QString without losing a byte. Decoding takes the
// longest step validSequenceAt() accepts and escapes a single byte where it finds none; encoding
// turns each escape back into its byte. Both directions must agree on kEscapeBase and on the range
// of escapes.
constexpr char16_t kEscapeBase = 0xDC00;  // a byte b >= 0x80 is escaped as kEscapeBase + b

// The length of the valid UTF-8 sequence at `bytes[i]`, or 0 when it is not one (overlong
// forms, surrogates and code points past U+10FFFF are invalid).
qsizetype validSequenceAt(QByteArrayView bytes, qsizetype i) {
  const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  qsizetype length = 0;
  char32_t codePoint = 0;
  if (lead < 0x80) {
    return 1;
  }
  // C0 and C1 could only begin overlong forms, so they are refused with the stray continuation
  // bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) {
    return 0;
  }
  for (qsizetype k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  // Refusing surrogates keeps the round trip exact: ED B3 A9 would decode to U+DCE9, which is the
  // escape for the single byte E9.
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) {
    return 0;
  }
  return length;
}

}  // namespace

QString fileNameFromBytes(QByteArrayView bytes) {
  QString name;
  name.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    const qsizetype length = validSequenceAt(bytes, i);
    if (length == 0) {
      // Only one byte is consumed, so valid text right after it is still recognised: 61 E9 62
      // becomes a, U+DCE9, b.
      name += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
      ++i;
    } else {
      name += QString::fromUtf8(bytes.sliced(i, length));
      i += length;
    }
  }
  return name;
}

QByteArray fileNameBytes(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    const bool escaped = unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF;
    if (escaped) {
      bytes += char(unit - kEscapeBase);
    } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      // Both halves must be converted together; alone, neither has a UTF-8 form.
      bytes += QStringView(name).sliced(i, 2).toUtf8();
      ++i;
    } else {
      bytes += QStringView(name).sliced(i, 1).toUtf8();
    }
  }
  return bytes;
}
