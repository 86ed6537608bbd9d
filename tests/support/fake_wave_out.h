// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "playback/wave_out.h"

// A scripted set of wave outputs that records every level written.
class FakeWaveOut : public WaveOut {
 public:
  // Simulates wave outputs in memory, with the index in the vector as the device id. Tests fill
  // the vector first, then compare the log of writes with the levels that were kept.
  struct Output {
    bool hasVolume = true;
    quint32 level = 0;
  };
  struct Write {
    unsigned id;
    quint32 level;
  };

  std::vector<Output> outputs;
  std::vector<Write> writes;
  int setResult = kNoError;

  unsigned deviceCount() override { return static_cast<unsigned>(outputs.size()); }
  int capabilities(unsigned id, WaveOutCaps& caps) override {
    if (id >= outputs.size()) {
      return kBadDevice;
    }
    caps.name = QStringLiteral("fake %1").arg(id);
    caps.hasVolume = outputs[id].hasVolume;
    return kNoError;
  }
  int setVolume(unsigned id, quint32 level) override {
    // Logged before any check, so refused writes and unknown ids appear too.
    writes.push_back({id, level});
    // An unknown id changes no level, yet the scripted result is still returned.
    if (setResult == kNoError && id < outputs.size()) {
      outputs[id].level = level;
    }
    return setResult;
  }
  int volume(unsigned id, quint32& level) override {
    if (id >= outputs.size()) {
      return kBadDevice;
    }
    level = outputs[id].level;
    return kNoError;
  }
};
