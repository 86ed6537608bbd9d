// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <QString>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <string>

class MidiRenderer;

// Brings a MIDI renderer into libmpv: a private stream protocol (kProtocol) whose streams are
// WAV images of the renderer's song (MidiWave). libmpv then plays the song like any WAV file:
// output, volume, pause, position and seeks stay libmpv's.
//
// Nothing else becomes reachable through the protocol: a stream opens only under the one name
// that `offer` returned, and only once (the name carries a serial number); every other name
// fails. Names the user gives are made absolute paths before they reach libmpv, so they never
// name the protocol; and the stream's content is a WAV image this program made, which refers
// to nothing.
//
// Threads and ownership: `registerWith`, `offer` and `withdraw` run on the UI thread. libmpv
// opens the stream on one of its threads and reads, seeks and closes it on its demuxer thread.
// The renderer passes from the UI thread to the stream under `mutex_`; from then on the stream
// owns it (it is freed when libmpv closes the stream) and the UI thread never touches it again.
// The source must outlive the libmpv core it is registered with.
class MidiStreamSource {
 public:
  static constexpr const char* kProtocol = "quorvimidi";

  MidiStreamSource() = default;
  ~MidiStreamSource();
  MidiStreamSource(const MidiStreamSource&) = delete;
  MidiStreamSource& operator=(const MidiStreamSource&) = delete;

  // Registers the protocol with a libmpv core; false when libmpv refuses.
  bool registerWith(mpv_handle* handle);
  // Hands `renderer` over to the next stream libmpv opens under the returned name. A renderer
  // handed over before and never opened is dropped.
  QString offer(std::unique_ptr<MidiRenderer> renderer);
  // Drops a renderer that was handed over and never opened (the load failed or was replaced).
  void withdraw();

 private:
  static int open(void* self, char* uri, mpv_stream_cb_info* info);

  std::mutex mutex_;
  std::unique_ptr<MidiRenderer> pending_;  // guarded by mutex_
  std::string pendingName_;                // guarded by mutex_
  quint64 serial_ = 0;                     // UI thread only
};
