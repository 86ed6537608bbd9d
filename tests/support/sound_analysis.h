// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>
#include <initializer_list>
#include <vector>

// Measurements on recorded sound (full scale 1.0). Ranges are clipped to the recording.

// The root mean square of `count` samples from `from`.
double rmsOf(const std::vector<float>& samples, qint64 from, qint64 count);
// A level measured on what sounds: the median of `measure` over the blocks of
// kSoundingBlockSeconds, of `count` samples from `from`, that are not digital silence; 0 when
// fewer than half of them sound, so that the end of a sound before a silence is not taken for
// the level of the silence. A gap in the output (an underrun of a busy machine) leaves it as it
// is; a different level of the sound moves it.
constexpr double kSoundingBlockSeconds = 0.02;
double medianOverSoundingBlocks(const std::vector<float>& samples, qint64 from, qint64 count, int sampleRate,
                                const std::function<double(qint64, qint64)>& measure);
// The amplitude of the sine component at `frequency` (Goertzel), for a tone's peak amplitude.
double toneAmplitude(const std::vector<float>& samples, qint64 from, qint64 count, double frequency,
                     int sampleRate);
// Of the `candidates`, the frequency with the strongest component.
double strongestOf(const std::vector<float>& samples, qint64 from, qint64 count, int sampleRate,
                   std::initializer_list<double> candidates);
// 20·log10(ratio).
double decibels(double ratio);
