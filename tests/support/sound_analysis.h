// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <initializer_list>
#include <vector>

// Measurements on recorded sound (full scale 1.0). Ranges are clipped to the recording.

// The root mean square of `count` samples from `from`.
double rmsOf(const std::vector<float>& samples, qint64 from, qint64 count);
// The amplitude of the sine component at `frequency` (Goertzel), for a tone's peak amplitude.
double toneAmplitude(const std::vector<float>& samples, qint64 from, qint64 count, double frequency,
                     int sampleRate);
// Of the `candidates`, the frequency with the strongest component.
double strongestOf(const std::vector<float>& samples, qint64 from, qint64 count, int sampleRate,
                   std::initializer_list<double> candidates);
// 20·log10(ratio).
double decibels(double ratio);
