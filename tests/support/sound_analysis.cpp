// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/sound_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Measures the level and the tones of recorded samples, without any state between calls. `clip`
// trims each requested range to the recording, so `rmsOf` and `toneAmplitude` give 0 for a range
// that lies outside it. `medianOverSoundingBlocks` uses `rmsOf` to leave out silent blocks before
// it calls the caller's `measure`, and `strongestOf` compares the results of `toneAmplitude`.
struct Span {
  qint64 from;
  qint64 to;
};

Span clip(const std::vector<float>& samples, qint64 from, qint64 count) {
  const qint64 size = qint64(samples.size());
  const qint64 start = std::clamp<qint64>(from, 0, size);
  // The end comes from the unclipped `from`: -100 with a count of 300 gives 0 to 200, not 0 to
  // 300. The lower bound `start` makes a negative count an empty range.
  return {start, std::clamp<qint64>(from + count, start, size)};
}

}  // namespace

double rmsOf(const std::vector<float>& samples, qint64 from, qint64 count) {
  const Span span = clip(samples, from, count);
  if (span.to == span.from) {
    return 0;
  }
  double sum = 0;
  for (qint64 i = span.from; i < span.to; ++i) {
    sum += double(samples[size_t(i)]) * samples[size_t(i)];
  }
  return std::sqrt(sum / double(span.to - span.from));
}

double medianOverSoundingBlocks(const std::vector<float>& samples, qint64 from, qint64 count, int sampleRate,
                                const std::function<double(qint64, qint64)>& measure) {
  // A gap's samples are zeros; the quietest sound the tests play is far above this.
  constexpr double kDigitalSilenceRms = 1e-5;
  // At 48000 Hz a block is 960 samples. A shorter rest at the end of the range is not measured.
  const auto block = qint64(kSoundingBlockSeconds * sampleRate);
  const Span span = clip(samples, from, count);
  std::vector<double> values;
  qint64 blocks = 0;
  for (qint64 start = span.from; start + block <= span.to; start += block, ++blocks) {
    if (rmsOf(samples, start, block) > kDigitalSilenceRms) {
      values.push_back(measure(start, block));
    }
  }
  // With 10 blocks, 4 sounding ones give 0 and 5 are enough for a median.
  if (values.empty() || 2 * qint64(values.size()) < blocks) {
    return 0;
  }
  // For an even number of values this is the upper of the two middle ones, such as index 2 of 4.
  const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double toneAmplitude(const std::vector<float>& samples, qint64 from, qint64 count, double frequency,
                     int sampleRate) {
  const Span span = clip(samples, from, count);
  const qint64 n = span.to - span.from;
  if (n == 0) {
    return 0;
  }
  const double w = 2 * std::numbers::pi * frequency / sampleRate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (qint64 i = span.from; i < span.to; ++i) {
    const double s0 = samples[size_t(i)] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The squared magnitude at `frequency`. Rounding can push it slightly below zero, hence the
  // `max` before the root.
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  // A sine of amplitude A over whole periods has the magnitude A·n/2, so 2/n brings back A.
  return 2 * std::sqrt(std::max(power, 0.0)) / double(n);
}

double strongestOf(const std::vector<float>& samples, qint64 from, qint64 count, int sampleRate,
                   std::initializer_list<double> candidates) {
  double best = 0;
  // Below any amplitude, so the first candidate is taken even in silence. On a tie the earlier
  // candidate stays.
  double bestAmplitude = -1;
  for (const double f : candidates) {
    const double a = toneAmplitude(samples, from, count, f, sampleRate);
    if (a > bestAmplitude) {
      bestAmplitude = a;
      best = f;
    }
  }
  return best;
}

double decibels(double ratio) {
  return 20 * std::log10(ratio);
}
