// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "playback/content_end.h"

// What a local file's container says of its first sound track. The engine's own view of a file
// is gone once it has given the file up, which it does at once when the sound's output cannot
// start, sometimes before anyone could ask it; this look of our own then tells why.
struct SoundTrackFacts {
  int sampleRate = 0;
  bool hasSamples = true;  // false only when the file ends before its first sound packet
  // Whether a decoder for the sound exists and accepts what the file declares of it (a damaged
  // header declares no channels or an unknown format).
  bool decodable = true;
};

// Empty when `path` cannot be read as media or has no sound track. Nothing past the end of the
// content (`content`, content_end.h) is read.
std::optional<SoundTrackFacts> readSoundTrackFacts(const QString& path, const ContentEnd& content = {});
