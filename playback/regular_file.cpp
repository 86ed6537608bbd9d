// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "playback/file_name.h"

namespace {

// Owns a POSIX file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<QByteArray> readRegularFileHead(const QString& path, qint64 maxBytes) {
  const QByteArray encoded = fileNameBytes(path);
  struct stat info {};
  // stat first: even a non-blocking open of a device can act on it (a tape rewinds).
  if (encoded.isEmpty() || encoded.contains('\0') || ::stat(encoded.constData(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // O_NONBLOCK: if the name was swapped for a FIFO since the stat, the open still returns at once,
  // and fstat below refuses it.
  const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const qint64 wanted = std::max<qint64>(0, std::min<qint64>(maxBytes, info.st_size));
  QByteArray bytes(wanted, Qt::Uninitialized);
  qint64 got = 0;
  while (got < wanted) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, size_t(wanted - got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return std::nullopt;
    }
    if (n == 0) {
      break;  // the file shrank meanwhile
    }
    got += n;
  }
  bytes.truncate(got);
  return bytes;
}
