// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/wave_out.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFullChannel = 65535.0;
}

int EngineWaveOut::capabilities(unsigned id, WaveOutCaps& caps) {
  if (id != 0) {
    return kBadDevice;
  }
  caps.name = QStringLiteral("Quorvi");
  caps.hasVolume = true;
  caps.hasLeftRight = false;
  return kNoError;
}

// The louder word decides: 0x8000FFFF has left 65535 and right 32768, so the result is 100.
double EngineWaveOut::percentOfLevel(quint32 level) {
  const quint32 left = level & 0xFFFFu;
  const quint32 right = level >> 16;
  return std::max(left, right) / kFullChannel * 100.0;
}

int EngineWaveOut::setVolume(unsigned id, quint32 level) {
  if (id != 0) {
    return kBadDevice;
  }
  return output_.setOutputVolume(percentOfLevel(level)) ? kNoError : kFailed;
}

int EngineWaveOut::volume(unsigned id, quint32& level) {
  if (id != 0) {
    return kBadDevice;
  }
  // Rounded to the nearest step: 50 % gives 32767.5, hence 32768, and the level becomes
  // 0x80008000.
  const auto channel = static_cast<quint32>(std::lround(output_.outputVolume() / 100.0 * kFullChannel));
  // Without the cap, a volume above 100 % would spill from the low word into the right channel's
  // bits.
  const quint32 word = std::min<quint32>(channel, 0xFFFFu);
  level = word | (word << 16);
  return kNoError;
}
