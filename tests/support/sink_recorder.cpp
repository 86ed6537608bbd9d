// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/sink_recorder.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <csignal>

#include <sys/prctl.h>

#include "tests/support/pulse_server.h"

namespace {
// Records the monitor of a PulseServer through a `parec` child process and turns its byte stream
// into mono samples with a time line. `start` launches the child and blocks until the first
// samples are in. From then on the caller has to keep calling `poll`, which moves bytes into
// `samples_` and stamps each batch in `chunks_`. `timeOfSample` and `sampleAt` work on those
// stamps alone, so they know nothing of sound that was not polled yet.
constexpr int kLatencyMs = 10;
constexpr int kFirstDataTimeoutMs = 5000;
constexpr int kBytesPerFrame = 2 * PulseServer::kChannels;
}  // namespace

double monotonicSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

SinkRecorder::SinkRecorder(const PulseServer& server) : server_(server) {}

SinkRecorder::~SinkRecorder() {
  stop();
}

int SinkRecorder::sampleRate() const {
  return PulseServer::kSampleRate;
}

bool SinkRecorder::start() {
  parec_.setProcessChannelMode(QProcess::SeparateChannels);
  // Runs in the child before parec: the kernel sends it SIGTERM when the thread that started it
  // ends, so a crashed test leaves no recorder behind.
  parec_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  parec_.setStandardErrorFile(QProcess::nullDevice());
  parec_.start(QStringLiteral("parec"),
               {QStringLiteral("--server=") + server_.address(),
                QStringLiteral("--device=") + server_.monitorSource(), QStringLiteral("--raw"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(PulseServer::kSampleRate),
                QStringLiteral("--channels=%1").arg(PulseServer::kChannels),
                QStringLiteral("--latency-msec=%1").arg(kLatencyMs)});
  if (!parec_.waitForStarted()) {
    return false;
  }
  const QDeadlineTimer deadline(kFirstDataTimeoutMs);
  while (samples_.empty() && !deadline.hasExpired() && parec_.state() == QProcess::Running) {
    parec_.waitForReadyRead(50);
    poll();
  }
  return !samples_.empty();
}

void SinkRecorder::poll() {
  if (parec_.state() == QProcess::NotRunning) {
    return;
  }
  // Data that the pipe holds is only seen by QProcess when its notifier runs; ask it directly.
  parec_.waitForReadyRead(0);
  const QByteArray bytes = parec_.readAllStandardOutput();
  if (bytes.isEmpty()) {
    return;
  }
  const double arrival = monotonicSeconds();
  pending_ += bytes;
  // Only whole frames are decoded. With 4-byte frames, 10 pending bytes give 2 frames, and the
  // last 2 bytes wait for the next call.
  const qsizetype frames = pending_.size() / kBytesPerFrame;
  const auto* data = reinterpret_cast<const uchar*>(pending_.constData());
  for (qsizetype f = 0; f < frames; ++f) {
    const auto left = qFromLittleEndian<qint16>(data + f * kBytesPerFrame);
    const auto right = qFromLittleEndian<qint16>(data + f * kBytesPerFrame + 2);
    // Averages and scales in one division: 16384 on the left and 0 on the right give 0.25.
    samples_.push_back((float(left) + float(right)) / (2.0f * 32768.0f));
  }
  pending_.remove(0, frames * kBytesPerFrame);
  chunks_.push_back({qint64(samples_.size()), arrival});
}

// Does nothing when parec is not running, so the destructor may follow an explicit call. Sound not
// polled before this is lost, because `poll` returns early once the process is gone.
void SinkRecorder::stop() {
  if (parec_.state() != QProcess::NotRunning) {
    parec_.kill();
    parec_.waitForFinished(3000);
  }
}

double SinkRecorder::timeOfSample(qint64 index) const {
  // Finds the chunk that holds `index`, the first one ending after it. This needs `endSample`
  // never to fall, which holds because `poll` only appends.
  const auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), index,
                                      [](qint64 i, const Chunk& c) { return i < c.endSample; });
  if (chunk == chunks_.end()) {
    // Past the recording, the time is extrapolated from the last chunk at the nominal rate.
    return chunks_.empty() ? 0.0
                           : chunks_.back().arrival + double(index - chunks_.back().endSample) / sampleRate();
  }
  // The arrival belongs to the chunk's end, so earlier samples count back from it. At 48000 Hz, a
  // sample 480 before the end of a chunk that arrived at 2.0 was played at 1.99.
  return chunk->arrival - double(chunk->endSample - index) / sampleRate();
}

qint64 SinkRecorder::sampleAt(double time) const {
  // The binary search counts on times rising with the index. It gives the recording's size when no
  // probed sample is late enough.
  qint64 low = 0;
  qint64 high = qint64(samples_.size());
  while (low < high) {
    const qint64 mid = (low + high) / 2;
    if (timeOfSample(mid) < time) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}
