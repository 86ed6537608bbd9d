// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/pattern_media.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cstdlib>
#include <cstring>

#include "tests/support/media_files.h"

namespace {

// Frame lengths: a picture at 25 fps 40 ms; MP3 and MPEG audio 1152 samples, WMA 2048 samples
// at 44.1 kHz; PCM has no frames to speak of.
constexpr int kPictureFrameMs = 40;
constexpr int kMpegAudioFrameMs = 27;
constexpr int kWmaFrameMs = 47;
constexpr int kPcmFrameMs = 1;
// LAME puts 1105 samples (25 ms) of silence ahead of the tone, which the length counts.
constexpr int kLameMs = kMpegAudioFrameMs + 26;
// The WMA encoder's first block delays the picture by one block, and the ASF header's duration
// ends one block after the last packet.
constexpr int kWmvMs = 2 * kWmaFrameMs;

constexpr PatternMedia kPatternMedia[] = {
    {"asf", PatternMedia::kTone, "-c:a wmav2 -f asf", kWmaFrameMs, false},
    {"au", PatternMedia::kTone, "-c:a pcm_s16be -f au", kPcmFrameMs, false},
    {"snd", PatternMedia::kTone, "-c:a pcm_s16be -f au", kPcmFrameMs, false},
    {"mp3", PatternMedia::kTone, "-c:a libmp3lame -f mp3", kLameMs, false},
    {"wav", PatternMedia::kTone, "-c:a pcm_s16le -f wav", kPcmFrameMs, false},
    {"wma", PatternMedia::kTone, "-c:a wmav2 -f asf", kWmaFrameMs, false},
    {"avi", PatternMedia::kPictureAndTone, "-c:v mpeg4 -c:a pcm_s16le -f avi", kPictureFrameMs, false},
    {"ivf", PatternMedia::kPicture, "-c:v libvpx -f ivf", kPictureFrameMs, false},
    {"m1v", PatternMedia::kPicture, "-f mpeg1video", kPictureFrameMs, true},
    {"mov", PatternMedia::kPictureAndTone, "-c:v mpeg4 -c:a pcm_s16le -f mov", kPictureFrameMs, false},
    {"mp2", PatternMedia::kTone, "-c:a mp2 -f mp2", kMpegAudioFrameMs, true},
    {"mp2v", PatternMedia::kPicture, "-c:v mpeg2video -f mpeg2video", kPictureFrameMs, true},
    {"mpv2", PatternMedia::kPicture, "-c:v mpeg2video -f mpeg2video", kPictureFrameMs, true},
    // MP3 without the Xing header that counts its frames.
    {"mpa", PatternMedia::kTone, "-c:a libmp3lame -write_xing 0 -f mp3", kLameMs, true},
    {"mpe", PatternMedia::kPictureAndTone, "-c:v mpeg1video -c:a mp2 -f mpeg", kPictureFrameMs, false},
    {"mpeg", PatternMedia::kPictureAndTone, "-c:v mpeg1video -c:a mp2 -f mpeg", kPictureFrameMs, false},
    {"mpg", PatternMedia::kPictureAndTone, "-c:v mpeg2video -c:a mp2 -f vob", kPictureFrameMs, false},
    {"wmv", PatternMedia::kPictureAndTone, "-c:v wmv2 -c:a wmav2 -f asf", kWmvMs, false},
};

QStringList sourceArguments(PatternMedia::Source source, int seconds) {
  const QStringList tone = {"-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
  const QStringList picture = {"-f", "lavfi", "-i",
                               QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds)};
  switch (source) {
    case PatternMedia::kTone:
      return tone;
    case PatternMedia::kPicture:
      return picture;
    case PatternMedia::kPictureAndTone:
      return picture + tone;
  }
  return {};
}

}  // namespace

std::span<const PatternMedia> patternMedia() {
  return kPatternMedia;
}

const PatternMedia& patternMediaFor(const char* suffix) {
  for (const PatternMedia& kind : kPatternMedia) {
    if (std::strcmp(kind.suffix, suffix) == 0) {
      return kind;
    }
  }
  ADD_FAILURE() << "no pattern media for " << suffix;
  std::abort();
}

QString writePatternMedia(const QString& dir, const QString& name, const PatternMedia& kind, int seconds) {
  return writeWithFfmpeg(
      dir, name + "." + kind.suffix,
      sourceArguments(kind.source, seconds) + QString::fromLatin1(kind.encode).split(QLatin1Char(' ')));
}
