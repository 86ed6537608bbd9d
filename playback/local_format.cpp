// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/local_format.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <QFileInfo>

#include "playback/file_name.h"

namespace {

class Dictionary {
 public:
  Dictionary() = default;
  ~Dictionary() { av_dict_free(&dict_); }
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  AVDictionary** get() { return &dict_; }

 private:
  AVDictionary* dict_ = nullptr;
};

// libavformat calls this during every blocking step; non-zero aborts the step.
int interruptAtDeadline(void* deadline) {
  return pastFormatDeadline(static_cast<const FormatClock::time_point*>(deadline)) ? 1 : 0;
}

}  // namespace

bool pastFormatDeadline(const FormatClock::time_point* deadline) {
  return FormatClock::now() >= *deadline;
}

FormatContext openLocalFormat(const QString& path, const FormatClock::time_point* deadline) {
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    return nullptr;
  }
  // libavformat only reads the deadline.
  raw->interrupt_callback = {&interruptAtDeadline, const_cast<FormatClock::time_point*>(deadline)};
  Dictionary options;
  av_dict_set(options.get(), "protocol_whitelist", "file", 0);
  // The explicit "file:" keeps a name like "x:y" from being read as a protocol.
  const QByteArray url = "file:" + fileNameBytes(QFileInfo(path).absoluteFilePath());
  if (avformat_open_input(&raw, url.constData(), nullptr, options.get()) < 0) {
    return nullptr;  // avformat_open_input frees the context on failure
  }
  FormatContext context(raw);
  if (avformat_find_stream_info(context.get(), nullptr) < 0) {
    return nullptr;
  }
  return context;
}
