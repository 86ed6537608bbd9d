// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

#include "playback/content_end.h"

// The length of media whose container only estimates it. Raw elementary streams (MPEG video
// ".m1v"/".mp2v", MPEG audio without a frame count) carry no length: FFmpeg guesses it from the
// bit rate, and a 5 s MPEG-1 video stream comes out as a fraction of a second. The engine
// reports that guess, and the window would stop playing there.

// Limits of one scan. A scan that would read past `maxBytes` of the file, or is still running
// after `maxTime` (slow storage), is abandoned, and the estimate stands. Nothing past the end of
// the content (`content`, content_end.h) is read: the file ends there.
struct StreamScanLimits {
  qint64 maxBytes = 256 * 1024 * 1024;
  std::chrono::milliseconds maxTime{1500};
  ContentEnd content;
};

// When libavformat estimates the length of the file `path` from its bit rate, reads every
// packet and returns the real length in milliseconds: the end of the last packet (its time plus
// its duration) of any stream, counted from the earliest packet's time. Megabytes without a
// packet end the stream (a file padded with zeros; see FormatBounds). Empty when the
// container knows its length (nothing is scanned then), when libavformat cannot read the file,
// or when a limit was reached. Only the local file is opened: "file" is the one protocol
// allowed, so no name inside the file leads anywhere else.
std::optional<qint64> scannedStreamDurationMs(const QString& path, const StreamScanLimits& limits = {});
