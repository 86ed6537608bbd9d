// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>

namespace {

// One open stream: libmpv's demuxer thread only.
struct FileStream {
  // Owned by the stream; -1 until the file is open, so a stream whose open failed closes nothing.
  int fd = -1;
  qint64 offset = 0;
  std::shared_ptr<ReadWatch> watch;
  // Nothing at or past `end` is read (content_end.h).
  qint64 end = std::numeric_limits<qint64>::max();
  // Present only when the content ends at a run of zeros.
  std::optional<ZeroRunWatch> zeroRuns;

  ~FileStream() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

int64_t readFile(void* cookie, char* buffer, uint64_t count) {
  auto* stream = static_cast<FileStream*>(cookie);
  // Returning 0 tells libmpv that the file has ended. The check also keeps the subtraction below
  // positive, which would otherwise wrap to a huge count as unsigned.
  if (stream->offset >= stream->end) {
    return 0;
  }
  count = std::min<uint64_t>({count, SSIZE_MAX, uint64_t(stream->end - stream->offset)});
  const ReadWatch::Scope watched(*stream->watch);
  while (true) {
    const ssize_t n = ::pread(stream->fd, buffer, count, stream->offset);
    if (n >= 0) {
      if (stream->zeroRuns) {
        if (const std::optional<qint64> end = stream->zeroRuns->note(stream->offset, buffer, n)) {
          // The bytes just read are still delivered, zeros included; the new end takes effect from
          // the next read and in sizeOfFile().
          stream->end = *end;
        }
      }
      stream->offset += n;
      stream->watch->count(n);
      return n;
    }
    // A read interrupted by a signal is simply repeated; other errors go to libmpv as -1.
    if (errno != EINTR) {
      return -1;
    }
  }
}

int64_t seekFile(void* cookie, int64_t offset) {
  auto* stream = static_cast<FileStream*>(cookie);
  if (offset < 0) {
    return MPV_ERROR_GENERIC;
  }
  // No system call is needed, since pread() is given the offset each time. A position past the end
  // is accepted, and the next read there returns 0.
  stream->offset = offset;
  return offset;
}

// Asked afresh each time: a file that grows or shrinks while it plays is read as it is now.
int64_t sizeOfFile(void* cookie) {
  auto* stream = static_cast<FileStream*>(cookie);
  const ReadWatch::Scope watched(*stream->watch);
  struct stat info {};
  // Capped at `end`, so that libmpv does not look for data in the part that is withheld.
  return ::fstat(stream->fd, &info) == 0 ? std::min<int64_t>(info.st_size, stream->end)
                                         : int64_t(MPV_ERROR_UNSUPPORTED);
}

// Takes back the ownership that open() released into the cookie; the destructor closes the
// descriptor.
void closeFile(void* cookie) {
  delete static_cast<FileStream*>(cookie);
}

// The extension libmpv may see: letters and digits, at most 8 of them.
QString safeExtension(const QByteArray& path) {
  const QString suffix = QFileInfo(QString::fromLocal8Bit(path)).suffix();
  if (suffix.isEmpty() || suffix.size() > 8 || !std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
        return c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') ||
               (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z');
      })) {
    return {};
  }
  return u'.' + suffix;
}

}  // namespace

qint64 ReadWatch::now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

qint64 ReadWatch::pendingFor(qint64 at) const {
  const qint64 since = since_.load();
  // since_ holds the start plus one, so that 0 can mean no read is pending: 5001 asked at 5250
  // gives 250 ms. A read that began after `at` was taken would give a negative time and counts as
  // 0.
  return since == 0 ? 0 : std::max<qint64>(0, at - (since - 1));
}

void ReadWatch::setShare(const QByteArray& share) {
  // A QByteArray cannot be read while another thread assigns it, hence the lock here and in
  // share().
  const std::lock_guard lock(shareMutex_);
  share_ = share;
}

QByteArray ReadWatch::share() const {
  const std::lock_guard lock(shareMutex_);
  return share_;
}

// `this` comes back as `self` in open(), so the source must outlive the handle's use of the
// protocol.
bool FileStreamSource::registerWith(mpv_handle* handle) {
  return mpv_stream_cb_add_ro(handle, kProtocol, this, &FileStreamSource::open) >= 0;
}

// Holds one file at a time: a new offer replaces one not yet opened. The serial number gives each
// offer a different name, so a late open of an earlier name is refused rather than given the wrong
// file.
QString FileStreamSource::offer(const QByteArray& path, std::shared_ptr<ReadWatch> watch,
                                const ContentEnd& content) {
  const QString name =
      QStringLiteral("%1://%2%3").arg(QLatin1String(kProtocol)).arg(++serial_).arg(safeExtension(path));
  const std::lock_guard lock(mutex_);
  pendingPath_ = path;
  pendingWatch_ = std::move(watch);
  pendingName_ = name.toStdString();
  pendingContent_ = content;
  return name;
}

void FileStreamSource::withdraw() {
  const std::lock_guard lock(mutex_);
  pendingPath_.clear();
  pendingWatch_.reset();
  pendingName_.clear();
  pendingContent_ = {};
}

int FileStreamSource::open(void* self, char* uri, mpv_stream_cb_info* info) {
  auto* source = static_cast<FileStreamSource*>(self);
  auto stream = std::make_unique<FileStream>();
  QByteArray path;
  {
    const std::lock_guard lock(source->mutex_);
    if (source->pendingWatch_ == nullptr || uri == nullptr || source->pendingName_ != uri) {
      return MPV_ERROR_LOADING_FAILED;
    }
    // The offer is used up here, under the lock, so the same name cannot be opened twice. The lock
    // ends before ::open(), which may block, and offer() and withdraw() need not wait for it.
    path = std::exchange(source->pendingPath_, {});
    stream->watch = std::exchange(source->pendingWatch_, nullptr);
    // Without a declared end the stream keeps its default, the largest possible offset.
    stream->end = source->pendingContent_.declared.value_or(stream->end);
    if (source->pendingContent_.atZeroRun) {
      stream->zeroRuns.emplace();
    }
    source->pendingName_.clear();
  }
  {
    // Opening a file on a share that stopped answering can block like a read.
    const ReadWatch::Scope watched(*stream->watch);
    stream->fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (stream->fd < 0) {
    return MPV_ERROR_LOADING_FAILED;
  }
  // From here libmpv owns the stream, until it calls closeFile(). On the error returns above, the
  // unique_ptr still deletes it.
  info->cookie = stream.release();
  info->read_fn = &readFile;
  info->seek_fn = &seekFile;
  info->size_fn = &sizeOfFile;
  info->close_fn = &closeFile;
  info->cancel_fn = nullptr;  // a read blocked in the kernel cannot be called back
  return 0;
}
