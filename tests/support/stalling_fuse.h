// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A tiny FUSE file system served from this process over the kernel's raw /dev/fuse protocol,
// with one file whose reads stop answering: what a stalled network share looks like to a
// program. Reads of the file below `answeredBytes` get its content; a read at or past it is held
// unanswered (the reader blocks in the kernel) until `release()` or the end of this object, or
// until its process ends (an interrupted read fails with EINTR, as on a network file system
// that honours interrupts).
//
// The end always lets go: held reads are answered with an I/O error, the mount is detached and
// the connection closed (which fails whatever the kernel still had pending), so no test leaves a
// blocked reader or a stuck mount behind, even after a failed assertion.
//
// In slow mode (`slowReadMs` > 0) a read at or past `answeredBytes` is not held but answered
// after `slowReadMs`: a share that is slow but alive.
//
// Mounting needs root (or CAP_SYS_ADMIN) and /dev/fuse; `isMounted()` says whether it worked and
// `whyNot()` why not.
class StallingFuse {
 public:
  StallingFuse(const QString& fileName, QByteArray content, qint64 answeredBytes, int slowReadMs = 0);
  ~StallingFuse();
  StallingFuse(const StallingFuse&) = delete;
  StallingFuse& operator=(const StallingFuse&) = delete;

  bool isMounted() const { return fd_ >= 0; }
  QString whyNot() const { return whyNot_; }
  // The file's full path under the mount point.
  QString filePath() const;
  // How many reads are being held now.
  int heldReads();
  // Answers every held read with an I/O error; later reads get the content.
  void release();

 private:
  void serve();
  void handle(const QByteArray& request);
  void reply(quint64 unique, int error, const void* payload, size_t size);
  void replyContent(quint64 unique, qint64 offset, quint32 size);
  // Answers the slow reads that are due; the milliseconds until the next one is (-1: none).
  int answerDueReads();

  QTemporaryDir mountPoint_;
  QString fileName_;
  QByteArray content_;
  qint64 answeredBytes_;
  int slowReadMs_;
  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  QString whyNot_;
  std::thread server_;
  std::mutex mutex_;
  std::vector<quint64> held_;  // guarded by mutex_
  struct SlowRead {
    quint64 unique;
    qint64 offset;
    quint32 size;
    std::chrono::steady_clock::time_point due;
  };
  std::vector<SlowRead> slow_;  // serving thread only
  bool released_ = false;       // guarded by mutex_
};
