// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <span>

// Media of every file pattern of the open dialog's filters that ffmpeg can write (all but the
// MIDI ones, M3U and MMM): a tone and/or a test picture at 25 frames a second.
struct PatternMedia {
  enum Source { kTone, kPicture, kPictureAndTone };

  const char* suffix;  // the pattern's extension, e.g. "m1v"
  Source source;
  const char* encode;  // ffmpeg's codec and format options, separated by blanks
  // How far a right length may be from the generated duration: the codec's longest frame or
  // audio block, and what the encoders add ahead of the sound where the length counts it.
  int toleranceMs;
  // Whether libavformat only estimates the length from the bit rate (a raw stream).
  bool estimated;
};

std::span<const PatternMedia> patternMedia();
// The entry for `suffix`; the test fails at once when there is none.
const PatternMedia& patternMediaFor(const char* suffix);

// Writes `dir`/<name>.<suffix> lasting `seconds`; an empty string when ffmpeg fails.
QString writePatternMedia(const QString& dir, const QString& name, const PatternMedia& kind, int seconds);
