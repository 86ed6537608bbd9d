// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QtGlobal>
#include <vector>

class PulseServer;

// Records what a PulseServer's sink plays, from its monitor, with `parec` at a low latency. The
// null sink renders all the time (silence when nothing plays), so sample positions map to the
// clock: each chunk is stamped with the monotonic time it arrived, and `timeOfSample` tells
// when a sample was played, a few milliseconds late at most (the capture latency).
class SinkRecorder {
 public:
  explicit SinkRecorder(const PulseServer& server);
  ~SinkRecorder();
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  // Starts recording and waits for the first samples; false when nothing arrives.
  bool start();
  // Takes the samples that arrived since the last call; call it often (the test's event loop).
  void poll();
  void stop();

  // The recording so far, one value per frame (the mean of both channels), full scale 1.0.
  const std::vector<float>& samples() const { return samples_; }
  int sampleRate() const;
  // When sample `index` was played, in the seconds of `monotonicSeconds()`.
  double timeOfSample(qint64 index) const;
  // The first sample played at or after `time`.
  qint64 sampleAt(double time) const;

 private:
  struct Chunk {
    qint64 endSample;  // one past the chunk's last sample
    double arrival;
  };

  const PulseServer& server_;
  QProcess parec_;
  QByteArray pending_;  // bytes of an incomplete frame
  std::vector<float> samples_;
  std::vector<Chunk> chunks_;
};

// A monotonic clock in seconds, shared by the recorder and the tests' own stamps.
double monotonicSeconds();
