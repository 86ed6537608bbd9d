// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/stream_duration.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "playback/local_format.h"

namespace {

struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

constexpr AVRational kMilliseconds{1, 1000};

// The earliest start and latest end of one stream's packets, in the stream's time base.
struct StreamSpan {
  int64_t first = std::numeric_limits<int64_t>::max();
  int64_t end = std::numeric_limits<int64_t>::min();
};

}  // namespace

std::optional<qint64> scannedStreamDurationMs(const QString& path, const StreamScanLimits& limits) {
  if (!QFileInfo(path).isFile()) {
    return std::nullopt;
  }
  FormatBounds bounds(limits.maxTime);
  bounds.content = limits.content;
  const FormatContext context = openLocalFormat(path, &bounds);
  if (!context || context->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    return std::nullopt;
  }

  std::vector<StreamSpan> spans(context->nb_streams);
  const Packet packet(av_packet_alloc());
  if (!packet) {
    return std::nullopt;
  }
  while (true) {
    const int read = av_read_frame(context.get(), packet.get());
    // Megabytes read without a packet: what follows the stream is no part of it (zeros it was
    // padded with); the stream ends at its last packet.
    if (read == AVERROR_EOF || (read < 0 && bounds.stoppedForPacketBytes() && !bounds.pastDeadline())) {
      break;
    }
    if (read < 0 || bounds.pastDeadline() || avio_tell(context->pb) > limits.maxBytes) {
      return std::nullopt;  // unreadable, out of time or too long: the estimate stands
    }
    bounds.packetRead();
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    const auto index = size_t(packet->stream_index);
    if (time != AV_NOPTS_VALUE && index < spans.size()) {
      StreamSpan& span = spans[index];
      span.first = std::min(span.first, time);
      span.end = std::max(span.end, time + std::max<int64_t>(packet->duration, 0));
    }
    av_packet_unref(packet.get());
  }

  std::optional<int64_t> firstMs;
  std::optional<int64_t> endMs;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].end < spans[i].first) {
      continue;  // no timed packet in this stream
    }
    const AVRational base = context->streams[i]->time_base;
    const int64_t first = av_rescale_q(spans[i].first, base, kMilliseconds);
    const int64_t end = av_rescale_q(spans[i].end, base, kMilliseconds);
    firstMs = std::min(firstMs.value_or(first), first);
    endMs = std::max(endMs.value_or(end), end);
  }
  if (!firstMs || !endMs) {
    return std::nullopt;
  }
  return *endMs - *firstMs;
}
