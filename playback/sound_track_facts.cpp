// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/sound_track_facts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "playback/local_format.h"

namespace {
// Reading the header of a local file takes milliseconds; slow storage gets this long.
constexpr std::chrono::milliseconds kReadBound{1500};
// Packets of other streams read while looking for the first sound packet, at most.
constexpr int kPacketBound = 1000;

struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// False only when the file ends before a packet of `stream` (its length may be unknown, as in
// a WAV without samples); an unreadable stretch or a bound reached leaves it true.
bool reachesASoundPacket(AVFormatContext* context, int stream, const FormatClock::time_point& deadline) {
  const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet) {
    return true;
  }
  for (int i = 0; i < kPacketBound && !pastFormatDeadline(&deadline); ++i) {
    const int read = av_read_frame(context, packet.get());
    if (read == AVERROR_EOF) {
      return false;
    }
    if (read < 0) {
      return true;
    }
    const bool sound = packet->stream_index == stream && packet->size > 0;
    av_packet_unref(packet.get());
    if (sound) {
      return true;
    }
  }
  return true;
}

}  // namespace

std::optional<SoundTrackFacts> readSoundTrackFacts(const QString& path) {
  const FormatClock::time_point deadline = FormatClock::now() + kReadBound;
  const FormatContext context = openLocalFormat(path, &deadline);
  if (!context) {
    return std::nullopt;
  }
  const int index = av_find_best_stream(context.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    return std::nullopt;
  }
  const AVStream* stream = context->streams[index];
  SoundTrackFacts facts;
  facts.sampleRate = std::clamp(stream->codecpar->sample_rate, 0, std::numeric_limits<int>::max());
  facts.hasSamples = reachesASoundPacket(context.get(), index, deadline);
  return facts;
}
