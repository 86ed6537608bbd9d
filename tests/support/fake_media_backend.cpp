// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fake_media_backend.h"

// Stands in for a player by logging commands, changing a few fields and answering with scripted
// results. Most commands look up their result here by first word, and a word without an entry
// succeeds. Opening takes its result from a field of its own. Surface, rectangle and time format
// change only when their command succeeds, whereas the position moves whatever the result.
int FakeMediaBackend::resultOf(const QString& command) const {
  const auto it = results.find(command);
  return it == results.end() ? kResultOk : it->second;
}

// A failed open also resets the surface, rectangle and time format, and marks the backend as not
// open.
int FakeMediaBackend::open(const QString& fileName) {
  commands << QStringLiteral("open %1").arg(fileName);
  surface = nullptr;
  rect.reset();
  timeFormat = kTimeFormatMilliseconds;
  isOpen = openResult == kResultOk;
  return openResult;
}

int FakeMediaBackend::close() {
  commands << QStringLiteral("close");
  const int result = resultOf(QStringLiteral("close"));
  // A refused close leaves the file open with its surface. The rectangle outlasts even a
  // successful close, until the next open.
  if (result == kResultOk) {
    isOpen = false;
    surface = nullptr;
  }
  return result;
}

int FakeMediaBackend::play(std::optional<qint32> from) {
  if (from) {
    commands << QStringLiteral("play from %1").arg(*from);
    positionMs = *from;
  } else {
    commands << QStringLiteral("play");
  }
  return resultOf(QStringLiteral("play"));
}

int FakeMediaBackend::pause() {
  commands << QStringLiteral("pause");
  return resultOf(QStringLiteral("pause"));
}

int FakeMediaBackend::stop() {
  commands << QStringLiteral("stop");
  return resultOf(QStringLiteral("stop"));
}

int FakeMediaBackend::seek(qint32 ms) {
  commands << QStringLiteral("seek %1").arg(ms);
  positionMs = ms;
  return resultOf(QStringLiteral("seek"));
}

// Shares the `seek` entry with seek(), so one scripted failure hits both.
int FakeMediaBackend::seekToStart() {
  commands << QStringLiteral("seek start");
  positionMs = 0;
  return resultOf(QStringLiteral("seek"));
}

MediaQuery FakeMediaBackend::position() {
  return {resultOf(QStringLiteral("position")), positionMs};
}

MediaQuery FakeMediaBackend::length() {
  return {resultOf(QStringLiteral("length")), lengthMs};
}

int FakeMediaBackend::setTimeFormat(int format) {
  commands << QStringLiteral("timeformat %1").arg(format);
  // Looked up directly because resultOf cannot tell a missing entry from a scripted 0, and a
  // scripted 0 accepts every format.
  const auto it = results.find(QStringLiteral("timeformat"));
  int result = kResultOk;
  if (it != results.end()) {
    result = it->second;
  } else if (format != kTimeFormatMilliseconds) {
    result = kResultUnsupportedTimeFormat;
  }
  if (result == kResultOk) {
    timeFormat = format;
  }
  return result;
}

int FakeMediaBackend::setVideoSurface(VideoSurface* target) {
  commands << (target != nullptr ? QStringLiteral("surface") : QStringLiteral("surface none"));
  const int result = resultOf(QStringLiteral("surface"));
  if (result == kResultOk) {
    surface = target;
  }
  return result;
}

int FakeMediaBackend::setVideoRect(const QRect& target) {
  commands << QStringLiteral("rect %1,%2,%3,%4")
                  .arg(target.x())
                  .arg(target.y())
                  .arg(target.width())
                  .arg(target.height());
  const int result = resultOf(QStringLiteral("rect"));
  if (result == kResultOk) {
    rect = target;
  }
  return result;
}

QString FakeMediaBackend::errorText(int code) const {
  // The optional is tested first, so by default each code has a text.
  if (unknownCode && *unknownCode == code) {
    return {};
  }
  return textFor(code);
}
