// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/midi_stream.h"

#include "playback/midi_renderer.h"
#include "playback/midi_wave.h"

namespace {

// The stream callbacks: libmpv's demuxer thread, one stream at a time per cookie.
int64_t readWave(void* cookie, char* buffer, uint64_t count) {
  // The count is capped before the cast, since a value above INT64_MAX would turn negative and
  // read as the end of the stream.
  return static_cast<MidiWave*>(cookie)->read(buffer, qint64(std::min<uint64_t>(count, INT64_MAX)));
}

int64_t seekWave(void* cookie, int64_t offset) {
  return static_cast<MidiWave*>(cookie)->seek(offset) ? offset : int64_t(MPV_ERROR_GENERIC);
}

int64_t sizeOfWave(void* cookie) {
  return static_cast<MidiWave*>(cookie)->size();
}

void closeWave(void* cookie) {
  delete static_cast<MidiWave*>(cookie);
}

}  // namespace

MidiStreamSource::~MidiStreamSource() = default;

bool MidiStreamSource::registerWith(mpv_handle* handle) {
  return mpv_stream_cb_add_ro(handle, kProtocol, this, &MidiStreamSource::open) >= 0;
}

QString MidiStreamSource::offer(std::unique_ptr<MidiRenderer> renderer) {
  // The serial goes up before use, so the first name ends in 1 and a name from an earlier offer
  // never matches a later one.
  const QString name = QStringLiteral("%1://%2").arg(QLatin1String(kProtocol)).arg(++serial_);
  std::unique_ptr<MidiRenderer> dropped;
  {
    const std::lock_guard lock(mutex_);
    dropped = std::exchange(pending_, std::move(renderer));
    pendingName_ = name.toStdString();
  }
  return name;  // `dropped` is freed outside the lock
}

void MidiStreamSource::withdraw() {
  // Declared before the lock, so it is destroyed after the mutex is released: deleting a
  // synthesizer does not hold up an open.
  std::unique_ptr<MidiRenderer> dropped;
  const std::lock_guard lock(mutex_);
  dropped = std::move(pending_);
  pendingName_.clear();
}

int MidiStreamSource::open(void* self, char* uri, mpv_stream_cb_info* info) {
  auto* source = static_cast<MidiStreamSource*>(self);
  std::unique_ptr<MidiRenderer> renderer;
  {
    const std::lock_guard lock(source->mutex_);
    // The null test on `uri` has to precede the comparison, which reads it as a C string. A wrong
    // name leaves the pending renderer in place.
    if (source->pending_ == nullptr || uri == nullptr || source->pendingName_ != uri) {
      return MPV_ERROR_LOADING_FAILED;
    }
    renderer = std::move(source->pending_);
    source->pendingName_.clear();
  }
  // From here libmpv holds the wave through the cookie until closeWave deletes it, and the
  // renderer with it.
  info->cookie = new MidiWave(std::move(renderer));
  info->read_fn = &readWave;
  info->seek_fn = &seekWave;
  info->size_fn = &sizeOfWave;
  info->close_fn = &closeWave;
  info->cancel_fn = nullptr;  // a read renders at most one block: it never waits
  return 0;
}
