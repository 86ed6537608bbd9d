// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/local_format.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "playback/file_name.h"

namespace {

// Opens a local file with libavformat within bounds of time and bytes. openLocalFormat() ties the
// bounds to the context through the interrupt callback and, when the content may end before the
// file does, puts a ContentReader behind the context's I/O. The bounds take the bytes read from
// the I/O position, so whoever reads packets has to call packetRead() after each one.
class Dictionary {
 public:
  Dictionary() = default;
  ~Dictionary() { av_dict_free(&dict_); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  // libavformat replaces the dictionary through this pointer; the destructor frees whatever is
  // left in it.
  AVDictionary** get() { return &dict_; }

 private:
  AVDictionary* dict_ = nullptr;
};

// libavformat calls this during every blocking step; non-zero aborts the step.
int interruptAtBounds(void* bounds) {
  return static_cast<const FormatBounds*>(bounds)->reached() ? 1 : 0;
}

// A file's bytes up to the end of its content, read for libavformat, which sees the file end
// there. Owned by the format context (its `opaque`).
struct ContentReader {
  int fd = -1;
  qint64 end = 0;
  qint64 offset = 0;
  std::optional<ZeroRunWatch> zeroRuns;
  AVIOContext* io = nullptr;

  ContentReader() = default;
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;
  ~ContentReader() {
    if (io != nullptr) {
      // libavformat may have exchanged the buffer for another, so the current one is freed, and
      // before its context, which does not free it.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }

  static int read(void* self, uint8_t* buffer, int size) {
    auto* reader = static_cast<ContentReader*>(self);
    // With end 1000 and offset 900, a request for 4096 bytes becomes 100; at offset 1200, after a
    // seek past the end, it is -200 and reads as end of file.
    const qint64 wanted = std::min<qint64>(size, reader->end - reader->offset);
    if (wanted <= 0) {
      return AVERROR_EOF;
    }
    ssize_t n = 0;
    do {
      n = ::pread(reader->fd, buffer, size_t(wanted), reader->offset);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      return n == 0 ? AVERROR_EOF : AVERROR(errno);
    }
    if (reader->zeroRuns) {
      if (const std::optional<qint64> end =
              reader->zeroRuns->note(reader->offset, reinterpret_cast<char*>(buffer), n)) {
        reader->end = *end;
        // Keeps only the bytes before the end just found. For a block at 4096, an end of 6000
        // leaves 1904 bytes; an end of 4000 lies before the block and leaves none.
        n = std::max<ssize_t>(0, ssize_t(*end - reader->offset));
        if (n == 0) {
          return AVERROR_EOF;
        }
      }
    }
    reader->offset += n;
    return int(n);
  }

  static int64_t seek(void* self, int64_t offset, int whence) {
    auto* reader = static_cast<ContentReader*>(self);
    // AVSEEK_FORCE is a flag mixed into `whence` and would spoil the comparisons below.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) {
      return reader->end;
    }
    const int64_t target = whence == SEEK_SET   ? offset
                           : whence == SEEK_CUR ? reader->offset + offset
                           : whence == SEEK_END ? reader->end + offset
                                                : -1;
    if (target < 0) {
      return AVERROR(EINVAL);
    }
    reader->offset = target;
    return target;
  }
};

// Reads `path` through a ContentReader that ends where `content` says; false when it is no
// readable regular file.
bool readUpTo(AVFormatContext* context, const QByteArray& path, const ContentEnd& content) {
  constexpr int kBufferBytes = 64 * 1024;
  auto reader = std::make_unique<ContentReader>();
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; what was opened is then
  // checked through the descriptor.
  reader->fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat info {};
  if (reader->fd < 0 || ::fstat(reader->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // A declared end beyond the file is cut to its size: 1500 declared for 1000 bytes gives 1000.
  reader->end = std::min<qint64>(info.st_size, content.declared.value_or(info.st_size));
  if (content.atZeroRun) {
    reader->zeroRuns.emplace();
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) {
    return false;
  }
  reader->io = avio_alloc_context(buffer, kBufferBytes, 0, reader.get(), &ContentReader::read, nullptr,
                                  &ContentReader::seek);
  if (reader->io == nullptr) {
    // The reader's destructor reaches the buffer only through `io`, which is null here.
    av_free(buffer);
    return false;
  }
  context->pb = reader->io;
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Ownership passes to the context last, once nothing can fail; until then the unique_ptr cleans
  // up.
  context->opaque = reader.release();
  return true;
}

}  // namespace

void FormatContextDeleter::operator()(AVFormatContext* context) const {
  // Fetched before closing frees the context; null for a file opened without a reader, which
  // delete accepts.
  auto* reader = static_cast<ContentReader*>(context->opaque);
  avformat_close_input(&context);
  delete reader;
}

// Compares positions, so a seek forward counts as reading. From a packetStart of 1 MiB, position
// 17 MiB is still within the bound and one byte more is not.
bool FormatBounds::pastPacketBytes() const {
  return context != nullptr && context->pb != nullptr &&
         avio_tell(context->pb) - packetStart > kMaxBytesPerPacket;
}

bool FormatBounds::reached() const {
  // Tested before the deadline so that the flag is set even when both have passed; it is not
  // cleared again.
  if (pastPacketBytes()) {
    stoppedForPacketBytes_ = true;
    return true;
  }
  return pastDeadline();
}

void FormatBounds::packetRead() {
  if (context != nullptr && context->pb != nullptr) {
    packetStart = avio_tell(context->pb);
  }
}

FormatContext openLocalFormat(const QString& path, FormatBounds* bounds) {
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    return nullptr;
  }
  // Set before opening, because the callback already runs during it.
  bounds->context = raw;
  raw->interrupt_callback = {&interruptAtBounds, bounds};
  Dictionary options;
  av_dict_set(options.get(), "protocol_whitelist", "file", 0);
  const QByteArray file = fileNameBytes(QFileInfo(path).absoluteFilePath());
  const bool endsEarly = bounds->content.declared || bounds->content.atZeroRun;
  if (endsEarly && !readUpTo(raw, file, bounds->content)) {
    FormatContextDeleter()(raw);
    bounds->context = nullptr;
    return nullptr;
  }
  // The explicit "file:" keeps a name like "x:y" from being read as a protocol.
  const QByteArray url = "file:" + file;
  // Saved now because a failed open sets `raw` to null.
  auto* reader = static_cast<ContentReader*>(raw->opaque);
  if (avformat_open_input(&raw, url.constData(), nullptr, options.get()) < 0) {
    delete reader;              // avformat_open_input frees the context on failure
    bounds->context = nullptr;  // but not the reader behind a custom one
    return nullptr;
  }
  FormatContext context(raw);
  if (avformat_find_stream_info(context.get(), nullptr) < 0) {
    return nullptr;
  }
  return context;
}
