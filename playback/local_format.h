// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <optional>

#include "playback/content_end.h"

// A local media file opened with libavformat for a look of our own, beside the engine: "file" is
// the one protocol allowed, so no name inside the file leads anywhere else, and every blocking
// step gives up at a deadline (slow storage).

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const;
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

using FormatClock = std::chrono::steady_clock;

// What one look may cost: time (slow storage), and the bytes read while no packet comes. A raw
// stream's parser gathers bytes until a picture ends, so a file padded with zeros would become
// one packet as large as the padding, all of it in memory; no real packet is near the bound.
// Nor is anything read past the end of the file's content (content_end.h): to libavformat the
// file ends there.
// Every blocking step of libavformat asks `reached()` and gives up when it holds.
struct FormatBounds {
  static constexpr qint64 kMaxBytesPerPacket = 16 * 1024 * 1024;

  explicit FormatBounds(FormatClock::duration time) : deadline(FormatClock::now() + time) {}
  FormatBounds(const FormatBounds&) = delete;
  FormatBounds& operator=(const FormatBounds&) = delete;

  bool pastDeadline() const { return FormatClock::now() >= deadline; }
  // More than kMaxBytesPerPacket were read since the last packet.
  bool pastPacketBytes() const;
  bool reached() const;
  // Whether a step was given up for the bytes read without a packet (the parser may still have
  // handed out what it had gathered).
  bool stoppedForPacketBytes() const { return stoppedForPacketBytes_; }
  // A packet came: the bytes are counted afresh from here.
  void packetRead();

  const FormatClock::time_point deadline;
  AVFormatContext* context = nullptr;  // set by openLocalFormat
  qint64 packetStart = 0;
  ContentEnd content;  // where the file's content ends (content_end.h)

 private:
  mutable bool stoppedForPacketBytes_ = false;
};

// Opens `path` (its bytes as they are, so names that are not UTF-8 open too) and reads its
// streams' parameters. Empty when the file cannot be read as media or a bound was reached; the
// bounds must outlive the context, which checks them in every later read too.
FormatContext openLocalFormat(const QString& path, FormatBounds* bounds);
