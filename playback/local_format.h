// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <QString>
#include <chrono>
#include <memory>

// A local media file opened with libavformat for a look of our own, beside the engine: "file" is
// the one protocol allowed, so no name inside the file leads anywhere else, and every blocking
// step gives up at a deadline (slow storage).

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextDeleter>;

using FormatClock = std::chrono::steady_clock;

// Opens `path` (its bytes as they are, so names that are not UTF-8 open too) and reads its
// streams' parameters. Empty when the file cannot be read as media or `*deadline` passed; the
// deadline must outlive the context, which checks it in every later read too.
FormatContext openLocalFormat(const QString& path, const FormatClock::time_point* deadline);

// Whether `*deadline` has passed.
bool pastFormatDeadline(const FormatClock::time_point* deadline);
