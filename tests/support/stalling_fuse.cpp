// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stalling_fuse.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Serves a FUSE mount with a single file whose reads can be held back. The constructor mounts it
// and starts a thread in `serve`, which waits on the device and on a stop pipe and passes each
// request to `handle`. Most requests are answered there at once, matched to their caller by the
// `unique` number. A read past the limit is parked instead, in `held_` or in `slow_`. `held_` and
// `released_` are shared with the threads that call `heldReads` and `release`, so `mutex_` guards
// them, while `slow_` belongs to the serving thread.
constexpr quint64 kFileNode = 2;
constexpr size_t kBufferBytes = 1024 * 1024 + 4096;  // the largest request the kernel sends here
constexpr quint32 kMaxRead = 128 * 1024;

fuse_attr attributesOf(quint64 node, qint64 size) {
  fuse_attr attr{};
  attr.ino = node;
  attr.nlink = 1;
  if (node == FUSE_ROOT_ID) {
    attr.mode = S_IFDIR | 0755;
  } else {
    attr.mode = S_IFREG | 0644;
    attr.size = quint64(size);
    // Counted in units of 512 bytes, rounded up: 513 bytes take 2 blocks.
    attr.blocks = (quint64(size) + 511) / 512;
  }
  attr.blksize = 4096;
  return attr;
}

}  // namespace

StallingFuse::StallingFuse(const QString& fileName, QByteArray content, qint64 answeredBytes, int slowReadMs)
    : fileName_(fileName),
      content_(std::move(content)),
      answeredBytes_(answeredBytes),
      slowReadMs_(slowReadMs) {
  if (!mountPoint_.isValid()) {
    whyNot_ = QStringLiteral("no mount point");
    return;
  }
  const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    whyNot_ = QStringLiteral("/dev/fuse: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return;
  }
  // `rootmode` is octal and says that the root is a directory. `allow_other` opens the mount to
  // processes of other users too.
  const QByteArray options = QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%3,allow_other")
                                 .arg(fd)
                                 .arg(::getuid())
                                 .arg(::getgid())
                                 .toLatin1();
  if (::mount("quorvi-stall", QFile::encodeName(mountPoint_.path()).constData(), "fuse", MS_NOSUID | MS_NODEV,
              options.constData()) != 0) {
    whyNot_ = QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return;
  }
  // The serving thread may sleep in `poll` without a timeout; a byte in this pipe is how the
  // destructor wakes it.
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    whyNot_ = QStringLiteral("pipe failed");
    ::umount2(QFile::encodeName(mountPoint_.path()).constData(), MNT_DETACH);
    ::close(fd);
    return;
  }
  // Set only when the mount and the pipe both exist, since the destructor takes a negative `fd_`
  // as nothing to undo. It has to come before the thread starts, because `serve` reads it.
  fd_ = fd;
  server_ = std::thread([this] { serve(); });
}

StallingFuse::~StallingFuse() {
  if (fd_ < 0) {
    return;
  }
  // Held readers are let go first, then the mount is detached, then the thread is stopped. The
  // descriptors are closed only after the join, as the thread uses them until then.
  release();
  ::umount2(QFile::encodeName(mountPoint_.path()).constData(), MNT_DETACH);
  const char stop = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopPipe_[1], &stop, 1);
  server_.join();
  // Closing the connection aborts it: anything the kernel still waits for fails at once.
  ::close(fd_);
  ::close(stopPipe_[0]);
  ::close(stopPipe_[1]);
}

QString StallingFuse::filePath() const {
  return mountPoint_.path() + u'/' + fileName_;
}

int StallingFuse::heldReads() {
  const std::lock_guard lock(mutex_);
  return int(held_.size());
}

void StallingFuse::release() {
  std::vector<quint64> held;
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
    // Taking the list under the lock and answering outside it gives each held read one answer: an
    // interrupt that comes later no longer finds the number. Reads in `slow_` are not touched and
    // keep their due time.
    held.swap(held_);
  }
  for (const quint64 unique : held) {
    reply(unique, -EIO, nullptr, 0);
  }
}

void StallingFuse::serve() {
  QByteArray buffer(qsizetype(kBufferBytes), Qt::Uninitialized);
  while (true) {
    // `answerDueReads` sends the replies that are due and returns the timeout for this wait, with
    // -1 for no limit.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, answerDueReads()) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    // Looked at before the device, so a stop wins over requests that are still queued.
    if (fds[1].revents != 0) {
      return;
    }
    if (fds[0].revents == 0) {
      continue;  // a slow read fell due
    }
    const ssize_t n = ::read(fd_, buffer.data(), kBufferBytes);
    if (n < 0) {
      if (errno == EINTR || errno == ENOENT || errno == EAGAIN) {
        continue;  // ENOENT: a request that was interrupted before it was read
      }
      return;  // ENODEV: unmounted
    }
    // `handle` copies a whole header without checking the length, so shorter input must not reach
    // it.
    if (size_t(n) >= sizeof(fuse_in_header)) {
      handle(buffer.first(n));
    }
  }
}

void StallingFuse::reply(quint64 unique, int error, const void* payload, size_t size) {
  fuse_out_header header{};
  // The length covers header and payload, 116 for a payload of 100 bytes, and has to match what is
  // written. An error reply is the bare header with a negative errno.
  header.len = quint32(sizeof header + (error == 0 ? size : 0));
  header.error = error;
  header.unique = unique;
  iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(payload), error == 0 ? size : 0}};
  // The kernel takes one write as one complete reply, so header and payload go out together.
  [[maybe_unused]] const ssize_t written = ::writev(fd_, parts, 2);
}

void StallingFuse::replyContent(quint64 unique, qint64 offset, quint32 size) {
  // A read that starts below the limit stops there, even after `release`. With 1000 bytes of
  // content and a limit of 600, 200 bytes from 500 end at 600 and give 100, while 200 bytes from
  // 600 end at 800.
  const qint64 end = std::min<qint64>(
      {offset + qint64(size), content_.size(), offset < answeredBytes_ ? answeredBytes_ : content_.size()});
  // An offset past the content gives a count of 0, which the reader sees as the end of the file.
  const qint64 count = std::max<qint64>(0, end - offset);
  reply(unique, 0, content_.constData() + std::min<qint64>(offset, content_.size()), size_t(count));
}

int StallingFuse::answerDueReads() {
  const auto now = std::chrono::steady_clock::now();
  int untilNext = -1;
  for (auto it = slow_.begin(); it != slow_.end();) {
    if (it->due <= now) {
      replyContent(it->unique, it->offset, it->size);
      it = slow_.erase(it);
      continue;
    }
    // Rounded up: a rest of 0.4 ms cut to 0 would make `poll` return at once, again and again,
    // until the read is due.
    const int ms = int(std::chrono::ceil<std::chrono::milliseconds>(it->due - now).count());
    untilNext = untilNext < 0 ? ms : std::min(untilNext, ms);
    ++it;
  }
  return untilNext;
}

void StallingFuse::handle(const QByteArray& request) {
  fuse_in_header in{};
  std::memcpy(&in, request.constData(), sizeof in);
  const char* body = request.constData() + sizeof in;
  switch (in.opcode) {
    case FUSE_INIT: {
      fuse_init_in init{};
      // Copies no more than arrived, as a kernel with an older protocol sends a shorter structure;
      // the remaining fields stay zero.
      std::memcpy(&init, body, std::min(sizeof init, size_t(request.size()) - sizeof in));
      fuse_init_out out{};
      out.major = FUSE_KERNEL_VERSION;
      out.minor = std::min<quint32>(init.minor, FUSE_KERNEL_MINOR_VERSION);
      out.max_readahead = 0;
      out.max_write = 4096;
      out.max_background = 4;
      out.congestion_threshold = 3;
      out.max_pages = quint16(kMaxRead / 4096);
      reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_LOOKUP: {
      // The body of a lookup is the name, ended by a zero byte. Only the root has an entry.
      if (in.nodeid != FUSE_ROOT_ID || QByteArray(body) != fileName_.toUtf8()) {
        reply(in.unique, -ENOENT, nullptr, 0);
        return;
      }
      // The validity times stay zero, so the kernel does not rely on a cached entry or cached
      // attributes.
      fuse_entry_out out{};
      out.nodeid = kFileNode;
      out.attr = attributesOf(kFileNode, content_.size());
      reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_GETATTR: {
      fuse_attr_out out{};
      out.attr = attributesOf(in.nodeid, content_.size());
      reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
      fuse_open_out out{};
      // Direct I/O: every read reaches this server, none is served from the page cache.
      out.open_flags = in.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
      reply(in.unique, 0, &out, sizeof out);
      return;
    }
    case FUSE_READ: {
      fuse_read_in read{};
      std::memcpy(&read, body, sizeof read);
      const qint64 offset = qint64(read.offset);
      {
        // The test and the parking share one lock. Otherwise `release` could empty the list in
        // between, and this read would be held after it.
        const std::lock_guard lock(mutex_);
        // A read at or past the end of the content is answered even while others stall, with zero
        // bytes.
        if (offset >= answeredBytes_ && offset < content_.size() && !released_) {
          if (slowReadMs_ > 0) {
            slow_.push_back({in.unique, offset, read.size,
                             std::chrono::steady_clock::now() + std::chrono::milliseconds(slowReadMs_)});
            return;  // answered when due
          }
          held_.push_back(in.unique);  // the stall: no answer
          return;
        }
      }
      replyContent(in.unique, offset, read.size);
      return;
    }
    case FUSE_READDIR:
      reply(in.unique, 0, nullptr, 0);  // an empty listing is enough here
      return;
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FLUSH:
    case FUSE_ACCESS:
      reply(in.unique, 0, nullptr, 0);
      return;
    case FUSE_INTERRUPT: {
      // The reader was signalled (its process ends): like a network file system that honours
      // interrupts, the held read fails with EINTR. Without that, the kernel keeps a dying
      // process until the read is answered, whatever the process does.
      fuse_interrupt_in interrupt{};
      // `interrupt.unique` names the read to give up, while `in.unique` is the number of the
      // interrupt itself, which gets no reply.
      std::memcpy(&interrupt, body, sizeof interrupt);
      bool held = false;
      {
        const std::lock_guard lock(mutex_);
        const auto it = std::find(held_.begin(), held_.end(), interrupt.unique);
        held = it != held_.end();
        // Removed under the lock, so `release` cannot answer the same read again. A number not in
        // the list, such as that of a slow read, is ignored.
        if (held) {
          held_.erase(it);
        }
      }
      if (held) {
        reply(interrupt.unique, -EINTR, nullptr, 0);
      }
      return;
    }
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
      return;  // never answered
    default:
      reply(in.unique, -ENOSYS, nullptr, 0);
      return;
  }
}
