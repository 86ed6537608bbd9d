// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/ffmpeg_library.h"

#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace {

// libavformat's file; libavcodec and libavutil come with it, and their functions are found
// through it.
constexpr char kFfmpegLibraryFile[] = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// Every FFmpeg function the program calls, by its name in the libraries. (avio_tell() is
// avio_seek() in the headers.)
struct FfmpegFunctions {
  // Each pointer takes its type from the FFmpeg header's declaration, so a call through it is
  // checked like a direct one. decltype does not evaluate its operand. A pointer stays null until
  // openFfmpeg() resolves it.
  decltype(&::avformat_alloc_context) avformat_alloc_context = nullptr;
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::avio_alloc_context) avio_alloc_context = nullptr;
  decltype(&::avio_context_free) avio_context_free = nullptr;
  decltype(&::avio_seek) avio_seek = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::av_malloc) av_malloc = nullptr;
  decltype(&::av_free) av_free = nullptr;
  decltype(&::av_freep) av_freep = nullptr;
  decltype(&::av_dict_set) av_dict_set = nullptr;
  decltype(&::av_dict_free) av_dict_free = nullptr;
  decltype(&::av_rescale_q) av_rescale_q = nullptr;
};

// Refuses `library` unless `version` (one library's) has the headers' major version.
bool sameMajor(LazyLibrary& library, const char* name, unsigned version, unsigned headersMajor) {
  // FFmpeg packs a version as major << 16 | minor << 8 | micro, so 0x020304 has major 2 and minor
  // 3. Only the major number is compared: struct layouts the program was compiled with may differ
  // under another one.
  if (AV_VERSION_MAJOR(version) == headersMajor) {
    return true;
  }
  // For a packed 0x020304 against headers of major 5 the reason reads "libavformat 2.3, not 5.x".
  library.refuse(QStringLiteral("%1 %2.%3, not %4.x")
                     .arg(QLatin1String(name))
                     .arg(AV_VERSION_MAJOR(version))
                     .arg(AV_VERSION_MINOR(version))
                     .arg(headersMajor));
  return false;
}

// Opens the library in three steps: load it, compare the three versions, then fill `f`. Failure is
// not returned separately; the caller asks the returned library whether it is usable.
LazyLibrary openFfmpeg(const char* file, FfmpegFunctions& f) {
  LazyLibrary library = LazyLibrary::open(file);
  decltype(&::avformat_version) formatVersion = nullptr;
  decltype(&::avcodec_version) codecVersion = nullptr;
  decltype(&::avutil_version) utilVersion = nullptr;
  // The order matters: || stops at the first failure, so no version function is called before all
  // three have been resolved, and a null pointer is never called.
  if (!library.usable() || !library.resolve("avformat_version", formatVersion) ||
      !library.resolve("avcodec_version", codecVersion) || !library.resolve("avutil_version", utilVersion) ||
      !sameMajor(library, "libavformat", formatVersion(), LIBAVFORMAT_VERSION_MAJOR) ||
      !sameMajor(library, "libavcodec", codecVersion(), LIBAVCODEC_VERSION_MAJOR) ||
      !sameMajor(library, "libavutil", utilVersion(), LIBAVUTIL_VERSION_MAJOR)) {
    // `f` is still all null here.
    return library;
  }
  // && stops at the first name that is missing. The pointers before it are then set and those
  // after it are null, so a set pointer does not prove that FFmpeg is usable. A function added to
  // FfmpegFunctions must be resolved here too, or its wrapper calls null.
  library.resolve("avformat_alloc_context", f.avformat_alloc_context) &&
      library.resolve("avformat_open_input", f.avformat_open_input) &&
      library.resolve("avformat_find_stream_info", f.avformat_find_stream_info) &&
      library.resolve("avformat_close_input", f.avformat_close_input) &&
      library.resolve("av_find_best_stream", f.av_find_best_stream) &&
      library.resolve("av_read_frame", f.av_read_frame) &&
      library.resolve("avio_alloc_context", f.avio_alloc_context) &&
      library.resolve("avio_context_free", f.avio_context_free) &&
      library.resolve("avio_seek", f.avio_seek) && library.resolve("av_packet_alloc", f.av_packet_alloc) &&
      library.resolve("av_packet_unref", f.av_packet_unref) &&
      library.resolve("av_packet_free", f.av_packet_free) &&
      library.resolve("avcodec_find_decoder", f.avcodec_find_decoder) &&
      library.resolve("avcodec_alloc_context3", f.avcodec_alloc_context3) &&
      library.resolve("avcodec_parameters_to_context", f.avcodec_parameters_to_context) &&
      library.resolve("avcodec_open2", f.avcodec_open2) &&
      library.resolve("avcodec_free_context", f.avcodec_free_context) &&
      library.resolve("av_malloc", f.av_malloc) && library.resolve("av_free", f.av_free) &&
      library.resolve("av_freep", f.av_freep) && library.resolve("av_dict_set", f.av_dict_set) &&
      library.resolve("av_dict_free", f.av_dict_free) && library.resolve("av_rescale_q", f.av_rescale_q);
  return library;
}

// Keeps the function pointers together with the library they point into, which has to stay loaded
// as long as they may be called.
struct ProgramFfmpeg {
  // A reason for failure is reported here, in the constructor, and so once per process rather than
  // at each failed look.
  ProgramFfmpeg() : library(openFfmpeg(kFfmpegLibraryFile, functions)) {
    library.reportIfUnusable(kFfmpegLibraryFile);
  }

  // Must be declared before `library`: members are initialised in this order. The other way round,
  // the null initialisers would run after openFfmpeg() and wipe what it had filled in.
  FfmpegFunctions functions;  // filled while `library` is opened
  LazyLibrary library;
};

// Never destroyed: a look left to a thread of its own may still be reading when the process ends.
const ProgramFfmpeg& programFfmpeg() {
  // A static local is initialised once even when several threads arrive together; the others wait
  // until the library has been opened. Only the pointer is static, so no destructor runs at exit.
  static const ProgramFfmpeg* const ffmpeg = new ProgramFfmpeg;
  return *ffmpeg;
}

// The first call may load the library and take a while; later calls read the stored outcome, so a
// failed opening is not tried again.
bool usable() {
  return programFfmpeg().library.usable();
}

// The functions. Those that start a look ask first whether FFmpeg is usable; the others take
// what those handed out.
const FfmpegFunctions& loaded() {
  return programFfmpeg().functions;
}

}  // namespace

const LazyLibrary& programFfmpegLibrary() {
  return programFfmpeg().library;
}

extern "C" {

// This and the functions below carry FFmpeg's own names and signatures, so code written against
// its headers links to them. `loaded().name` is the member pointer, not the wrapper itself, so
// there is no recursion.
AVFormatContext* avformat_alloc_context(void) {
  return usable() ? loaded().avformat_alloc_context() : nullptr;
}

// Has no usable() check of its own. FFmpeg would allocate a context for a null `*ps`, but here the
// caller must bring one from avformat_alloc_context(), which fails first when the library is
// unusable.
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* fmt,
                        AVDictionary** options) {
  return loaded().avformat_open_input(ps, url, fmt, options);
}

int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  return loaded().avformat_find_stream_info(ic, options);
}

void avformat_close_input(AVFormatContext** s) {
  // Cleanup after a failed allocation arrives here with null. It has to end before the function
  // pointer is used, which may itself be null then.
  if (s != nullptr && *s != nullptr) {
    loaded().avformat_close_input(s);
  }
}

int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
                        const AVCodec** decoder_ret, int flags) {
  return loaded().av_find_best_stream(ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

int av_read_frame(AVFormatContext* s, AVPacket* pkt) {
  return loaded().av_read_frame(s, pkt);
}

// On null the caller still owns `buffer` and has to free it.
AVIOContext* avio_alloc_context(unsigned char* buffer, int buffer_size, int write_flag, void* opaque,
                                int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
                                int64_t (*seek)(void* opaque, int64_t offset, int whence)) {
  return usable() ? loaded().avio_alloc_context(buffer, buffer_size, write_flag, opaque, read_packet,
                                                write_packet, seek)
                  : nullptr;
}

void avio_context_free(AVIOContext** s) {
  if (s != nullptr && *s != nullptr) {
    loaded().avio_context_free(s);
  }
}

int64_t avio_seek(AVIOContext* s, int64_t offset, int whence) {
  return loaded().avio_seek(s, offset, whence);
}

AVPacket* av_packet_alloc(void) {
  return usable() ? loaded().av_packet_alloc() : nullptr;
}

// `pkt` must come from av_packet_alloc(), which gives null while FFmpeg is unusable; callers check
// that before they get here.
void av_packet_unref(AVPacket* pkt) {
  loaded().av_packet_unref(pkt);
}

void av_packet_free(AVPacket** pkt) {
  if (pkt != nullptr && *pkt != nullptr) {
    loaded().av_packet_free(pkt);
  }
}

// Null has two meanings the caller cannot tell apart: no decoder for `id`, or no usable FFmpeg.
const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
  return usable() ? loaded().avcodec_find_decoder(id) : nullptr;
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  return usable() ? loaded().avcodec_alloc_context3(codec) : nullptr;
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par) {
  return loaded().avcodec_parameters_to_context(codec, par);
}

int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options) {
  return loaded().avcodec_open2(avctx, codec, options);
}

void avcodec_free_context(AVCodecContext** avctx) {
  if (avctx != nullptr && *avctx != nullptr) {
    loaded().avcodec_free_context(avctx);
  }
}

void* av_malloc(size_t size) {
  return usable() ? loaded().av_malloc(size) : nullptr;
}

void av_free(void* ptr) {
  if (ptr != nullptr) {
    loaded().av_free(ptr);
  }
}

void av_freep(void* ptr) {
  // `ptr` is the address of a pointer, declared void* so that the address of any pointer type
  // fits. The pointer stored there decides whether there is something to free.
  if (ptr != nullptr && *static_cast<void**>(ptr) != nullptr) {
    loaded().av_freep(ptr);
  }
}

int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
  // AVERROR(ENOMEM) is negative, as FFmpeg's errors are, and `*pm` is left as it was.
  return usable() ? loaded().av_dict_set(pm, key, value, flags) : AVERROR(ENOMEM);
}

void av_dict_free(AVDictionary** m) {
  if (m != nullptr && *m != nullptr) {
    loaded().av_dict_free(m);
  }
}

// Converts `a` from time base `bq` to `cq`: 90000 ticks of 1/90000 s become 1000 ticks of 1/1000
// s. Not guarded, so it may be called only once a look has got a context.
int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq) {
  return loaded().av_rescale_q(a, bq, cq);
}

}  // extern "C"
