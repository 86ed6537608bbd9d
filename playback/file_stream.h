// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "playback/content_end.h"

// Watches the reads of the open file: whether one is under way and since when. The stream's
// reads (libmpv's demuxer thread) mark their start and end; the backend (UI thread) asks how
// long the current one has taken. A read that has not returned for a long time is a share that
// stopped answering, whatever the playback clock does.
class ReadWatch {
 public:
  // Milliseconds of a monotonic clock (the one the backend reads too).
  static qint64 now();

  void begin() { since_.store(now() + 1); }  // + 1: 0 means no read
  void end() { since_.store(0); }
  // How long the read under way has taken at `at`; 0 when none is.
  qint64 pendingFor(qint64 at) const;
  // Total bytes the stream has handed to libmpv.
  void count(qint64 bytes) { bytes_ += bytes; }
  qint64 bytesRead() const { return bytes_.load(); }
  // The file system the reads go to (stalled_shares.h); it changes while a look walks a path.
  void setShare(const QByteArray& share);
  QByteArray share() const;

  // Marks a read for as long as the scope lasts.
  class Scope {
   public:
    explicit Scope(ReadWatch& watch) : watch_(watch) { watch_.begin(); }
    ~Scope() { watch_.end(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadWatch& watch_;
  };

 private:
  std::atomic<qint64> since_{0};
  std::atomic<qint64> bytes_{0};
  mutable std::mutex shareMutex_;
  QByteArray share_;  // guarded by shareMutex_
};

// Serves the local file being opened to libmpv through a private stream protocol (kProtocol), so
// every read libmpv makes of the user's file passes the file's ReadWatch. The file is read with
// plain reads at the offsets libmpv asks for, up to the end of its content (content_end.h): to
// libmpv the file ends there. Nothing else is reachable through the protocol: a
// stream opens only under the one name that `offer` returned, and only once.
//
// The name keeps the file's extension (letters and digits only), which libmpv's format probing
// takes as a hint; it carries nothing else of the user's name.
//
// Threads and ownership: `registerWith`, `offer` and `withdraw` run on the UI thread. libmpv
// opens the stream on one of its threads and reads, seeks and closes it on its demuxer thread.
// The stream shares its ReadWatch with the backend; it owns its descriptor. The source must
// outlive the libmpv core it is registered with.
class FileStreamSource {
 public:
  static constexpr const char* kProtocol = "quorvifile";

  FileStreamSource() = default;
  FileStreamSource(const FileStreamSource&) = delete;
  FileStreamSource& operator=(const FileStreamSource&) = delete;

  bool registerWith(mpv_handle* handle);
  // The name under which libmpv opens the file whose name's bytes are `path`, watched by `watch`,
  // whose content ends as `content` tells. A name handed over before and never opened is dropped.
  QString offer(const QByteArray& path, std::shared_ptr<ReadWatch> watch, const ContentEnd& content);
  void withdraw();

 private:
  static int open(void* self, char* uri, mpv_stream_cb_info* info);

  std::mutex mutex_;
  QByteArray pendingPath_;                   // guarded by mutex_
  std::shared_ptr<ReadWatch> pendingWatch_;  // guarded by mutex_
  std::string pendingName_;                  // guarded by mutex_
  ContentEnd pendingContent_;                // guarded by mutex_
  quint64 serial_ = 0;                       // UI thread only
};
