// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/sound_track_facts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "playback/local_format.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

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
bool reachesASoundPacket(AVFormatContext* context, int stream, FormatBounds& bounds) {
  const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet) {
    return true;
  }
  for (int i = 0; i < kPacketBound && !bounds.reached(); ++i) {
    const int read = av_read_frame(context, packet.get());
    bounds.packetRead();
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

struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};

// Whether a decoder opens with the stream's parameters.
bool decoderAccepts(const AVCodecParameters& parameters) {
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr || parameters.ch_layout.nb_channels <= 0) {
    return false;
  }
  const std::unique_ptr<AVCodecContext, CodecDeleter> codec(avcodec_alloc_context3(decoder));
  return codec != nullptr && avcodec_parameters_to_context(codec.get(), &parameters) >= 0 &&
         avcodec_open2(codec.get(), decoder, nullptr) >= 0;
}

}  // namespace

std::optional<SoundTrackFacts> readSoundTrackFacts(const QString& path, const ContentEnd& content) {
  FormatBounds bounds(kReadBound);
  bounds.content = content;
  const FormatContext context = openLocalFormat(path, &bounds);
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
  facts.decodable = decoderAccepts(*stream->codecpar);
  facts.hasSamples = reachesASoundPacket(context.get(), index, bounds);
  return facts;
}
