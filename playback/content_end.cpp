// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/content_end.h"

#include <QtEndian>

namespace {

quint32 littleEndian32(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The end a WAV file's RIFF header declares, when it lies past the end of the sound's data
// chunk (a header whose size is 0 or too small, as streaming writers leave it, declares
// nothing). RF64 and files past 4 GiB declare their size elsewhere and are left alone.
std::optional<qint64> declaredWaveEnd(const QByteArray& head) {
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
    return std::nullopt;
  }
  const qint64 riffEnd = 8 + qint64(littleEndian32(head, 4));
  for (qsizetype at = 12; at + 8 <= head.size();) {
    const qint64 chunkSize = littleEndian32(head, at + 4);
    const qint64 chunkEnd = at + 8 + chunkSize + (chunkSize & 1);
    if (head.mid(at, 4) == "data") {
      if (chunkSize == 0 || chunkSize == 0xFFFFFFFF || riffEnd < at + 8 + chunkSize) {
        return std::nullopt;
      }
      return riffEnd;
    }
    if (chunkEnd > head.size()) {
      break;
    }
    at = qsizetype(chunkEnd);
  }
  return std::nullopt;
}

// An MPEG-1 or MPEG-2 video elementary stream starts with a sequence header.
bool isRawMpegVideo(const QByteArray& head) {
  return head.startsWith(QByteArray::fromRawData("\x00\x00\x01\xB3", 4));
}

}  // namespace

ContentEnd contentEndOf(const QByteArray& head) {
  return {.declared = declaredWaveEnd(head), .atZeroRun = isRawMpegVideo(head)};
}

std::optional<qint64> ZeroRunWatch::note(qint64 offset, const char* data, qint64 size) {
  if (offset != readEnd_) {
    runStart_ = -1;
  }
  qint64 last = size - 1;  // the last byte that is not zero
  while (last >= 0 && data[last] == 0) {
    --last;
  }
  if (last >= 0) {
    runStart_ = last == size - 1 ? -1 : offset + last + 1;
  } else if (runStart_ < 0 && size > 0) {
    runStart_ = offset;
  }
  readEnd_ = offset + size;
  if (runStart_ >= 0 && readEnd_ - runStart_ >= kRunBytes) {
    return runStart_;
  }
  return std::nullopt;
}
