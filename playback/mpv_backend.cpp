// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/mpv_backend.h"

#include <QDir>
#include <QtDebug>
#include <clocale>
#include <cstring>
#include <utility>

#include "playback/bounded_work.h"
#include "playback/error_texts.h"
#include "playback/file_name.h"
#include "playback/fluidsynth_library.h"
#include "playback/midi_renderer.h"
#include "playback/mpv_properties.h"
#include "playback/mpv_values.h"
#include "playback/sound_track_facts.h"
#include "playback/stalled_shares.h"
#include "playback/stream_duration.h"

// Engine life, opening and closing a file, what a loaded file is, the volume, texts and tags.
// The commands on an open file are in mpv_backend_transport.cpp, libmpv's events in
// mpv_backend_events.cpp, the picture in mpv_backend_video.cpp.

namespace {

namespace prop = mpv_property;

constexpr int kCloseTimeoutMs = 2000;

}  // namespace

int MpvBackend::teardownsRunning() {
  return mpvEngineTeardownsRunning();
}

MpvBackend::MpvBackend(int readBoundMs) : readBoundMs_(readBoundMs) {
  // libmpv refuses to start unless numbers are formatted the C way; Qt sets the user's locale.
  if (std::strcmp(std::setlocale(LC_NUMERIC, nullptr), "C") != 0) {
    qWarning("MpvBackend: LC_NUMERIC was not \"C\"; setting it");
    std::setlocale(LC_NUMERIC, "C");
  }
  // No engine yet: the first open starts one, so a window without a file never pays for it.
  pacingFallback_.setSingleShot(true);
  pacingFallback_.setInterval(NewsPacing::kFallbackMs);
  QObject::connect(&pacingFallback_, &QTimer::timeout, &context_, [this] {
    if (!takingNews_) {
      takeNews(pacing_.stop());
    }
  });
}

MpvBackend::~MpvBackend() {
  clearSurface();
  // An instance waiting for a read of a slow or stalled share would only hold the exit.
  const bool waitingForTheFile = readPendingMs(ReadWatch::now()) >= kSlowReadMs;
  tearDownMpvEngine(std::move(engine_), waitingForTheFile ? 0 : kTeardownBoundMs);
}

std::unique_ptr<MpvEngine> MpvBackend::createEngine() {
  return createMpvEngine({.volumeProperty = volumePropertyFor(outputPercent_),
                          .onWakeup = &MpvBackend::onWakeup,
                          .onRenderUpdate = &MpvBackend::onRenderUpdate,
                          .context = this},
                         kMaxPicturePixels);
}

mpv_handle* MpvBackend::mpv() const {
  return engine_ ? engine_->handle.get() : nullptr;
}

mpv_render_context* MpvBackend::renderContext() const {
  return engine_ ? engine_->render.get() : nullptr;
}

void MpvBackend::abandonEngine() {
  // An instance caught in a read of the file counts against the file's share for as long as the
  // read has not returned: while it has not for the bound, further opens there are refused.
  stalled_shares::leave(file_.reads);
  tearDownMpvEngine(std::move(engine_), 0);
  engine_.reset();
  forgetFile();
  idle_ = true;
}

bool MpvBackend::ensureEngine() {
  if (!engine_) {
    engine_ = createEngine();
  }
  return engine_ != nullptr;
}

void MpvBackend::forgetFile() {
  clearSurface();
  file_ = {};
}

qint64 MpvBackend::readPendingMs(qint64 now) const {
  return file_.reads != nullptr ? file_.reads->pendingFor(now) : 0;
}

bool MpvBackend::readStalled(qint64 now) const {
  return readPendingMs(now) >= readBoundMs_;
}

MediaQuery MpvBackend::fileLost() {
  // Playing on would look like playing for ever. The file is given up, and so is the instance
  // that waits for it, so the next open works at once.
  abandonEngine();
  return {kResultFileLost, 0};
}

template <typename T, typename Work>
std::optional<T> MpvBackend::readBounded(const QByteArray& share, Work work) const {
  auto reads = std::make_shared<ReadWatch>();
  reads->setShare(share);
  std::optional<T> result = bounded_work::resultWithin<T>(
      [reads, work = std::move(work)]() mutable {
        const ReadWatch::Scope look(*reads);
        return work(*reads);
      },
      std::chrono::milliseconds(readBoundMs_));
  if (!result) {
    stalled_shares::leave(reads);  // the look is left caught in its read
  }
  return result;
}

// --- commands ---

int MpvBackend::open(const QString& fileName) {
  unload();
  if (!ensureEngine()) {
    return kErrorEngine;
  }
  if (fileName.isEmpty()) {
    return kErrorNoFileName;
  }
  // An absolute path is never read as a URL, a protocol or an option: "http://x" is the file
  // "x" in the folder "http:", "-x" a file named "-x". Only string operations: the name may
  // carry bytes that are not UTF-8 (see file_name.h).
  const QString path =
      QDir::cleanPath(QDir::isAbsolutePath(fileName) ? fileName : QDir::currentPath() + u'/' + fileName);
  std::optional<OpenCheck> check = readBounded<OpenCheck>({}, [path, bound = readBoundMs_](ReadWatch& reads) {
    return checkBeforeOpen(path, kMaxPicturePixels, reads, bound);
  });
  if (!check) {
    return kResultFileLost;  // the file's first bytes never came
  }
  if (check->result != kResultOk) {
    soundFont_ = check->soundFont;
    return check->result;
  }
  QString target;
  if (const int prepared = prepareTarget(*check, target); prepared != kResultOk) {
    return prepared;
  }
  const MediaFile media{.path = check->media, .share = check->share, .content = check->content};
  const bool midi = check->midi;

  file_.expectedPath = target.toUtf8();
  setPaused(true);
  const quint64 endsBefore = endFiles_;
  const quint64 restartsBefore = restarts_;
  const QByteArray encoded = file_.expectedPath;
  const char* command[] = {prop::kLoadFileCommand, encoded.constData(), "replace", nullptr};
  const int loadResult = mpv_command(mpv(), command);
  if (loadResult < 0) {
    forgetFile();
    return resultOfMpvError(loadResult);
  }
  // Loaded means: the file is open and halted at its start with its position known, and what
  // was asked of it when it loaded has been told.
  const auto loadedOrEnded = [&] {
    return ((endFiles_ != endsBefore || (file_.fileLoaded && restarts_ != restartsBefore)) &&
            file_.loadedReads.pending == 0) ||
           readStalled();
  };
  bool settled = waitUntil(loadedOrEnded, kOpenTimeoutMs);
  if (settled && !readStalled() && endFiles_ == endsBefore && !hasSelectedTrack()) {
    // Nothing of the file is left to play (its sound's output could not start): libmpv ends it
    // right after its start, and that end tells why.
    settled = waitUntil([&] { return endFiles_ != endsBefore || readStalled(); }, kCloseTimeoutMs);
  }
  if (readStalled()) {
    abandonEngine();
    return kResultFileLost;
  }
  if (!settled) {
    // The file did not load in time; whatever holds libmpv (a read that does not return) would
    // hold the next open too.
    abandonEngine();
    return kErrorTimeout;
  }
  if (endFiles_ != endsBefore) {
    const int result = file_.demuxPixels > kMaxPicturePixels ? kErrorPictureTooLarge
                       : endFileResult_ != kResultOk         ? whyNoOutput(endFileResult_, media)
                                                             : resultOfMpvError(MPV_ERROR_LOADING_FAILED);
    file_.loaded = true;  // whatever libmpv holds now (a playlist's next entry, a slow file) goes
    unload();
    return result;
  }
  file_.loaded = true;
  file_.gone = false;
  file_.name = fileName;
  file_.clock.haltAt(0);
  refreshClock();
  // libmpv's duration of a raw stream is the container's guess from the bit rate; the scan
  // measures such a stream instead. A MIDI file's sound has the tempo map's exact length.
  std::optional<qint64> scannedMs;
  if (!midi) {
    const std::optional<std::optional<qint64>> scan = readBounded<std::optional<qint64>>(
        media.share, [path = media.path, content = media.content](ReadWatch&) {
          return scannedStreamDurationMs(path, {.content = content});
        });
    if (!scan) {
      return fileLost().result;
    }
    scannedMs = *scan;
  }
  if (scannedMs) {
    file_.clock.setLength(mpvMilliseconds(double(*scannedMs) / 1000.0));
  } else {
    // Read once here: an observed duration may still be the previous file's until its event comes.
    double seconds = 0;
    if (mpv_get_property(mpv(), prop::kDuration, MPV_FORMAT_DOUBLE, &seconds) >= 0) {
      file_.clock.setLength(mpvMilliseconds(seconds));
    }
  }
  learnVideo();
  if (file_.empty) {
    // No length and no picture: a sound without a single sample is refused (the silence padded
    // after every sound would play), one whose container only lacks a length plays.
    const std::optional<std::optional<SoundTrackFacts>> facts = soundTrackFactsOf(media);
    if (!facts) {
      return fileLost().result;
    }
    if (*facts && !(*facts)->hasSamples) {
      unload();
      return kErrorNoMediaData;
    }
  }
  if (hasAudioTrack() && !hasAudioOutput()) {
    // libmpv drops the sound of a file whose output cannot start and would sit at the start
    // for ever, looking as if it played. Say so instead, and why where the file tells: a sound
    // without a single sample, or a sample rate no output plays, start no output either.
    unload();
    return whyNoOutput(kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED, media);
  }
  return kResultOk;
}

int MpvBackend::prepareTarget(OpenCheck& check, QString& target) {
  if (!check.midi) {
    file_.reads = std::make_shared<ReadWatch>();
    file_.reads->setShare(check.share);
    target = engine_->files.offer(fileNameBytes(check.media), file_.reads, check.content);
    return kResultOk;
  }
  // A MIDI file plays as the synthesizer's sound, served to libmpv under a private name.
  soundFont_ = check.soundFont;
  std::unique_ptr<MidiRenderer> renderer = MidiRenderer::create(std::move(check.song), soundFont_);
  if (!renderer) {
    // Without the synthesizer's library no SoundFont is read: that is no fault of the SoundFont.
    return programFluidSynthLibrary().usable() ? kErrorSoundFontUnreadable : kErrorEngine;
  }
  target = engine_->midiStreams.offer(std::move(renderer));
  return kResultOk;
}

void MpvBackend::learnVideo() {
  file_.hasVideo = false;
  file_.pictureSize = QSize();
  int64_t trackId = 0;
  if (renderContext() == nullptr ||
      mpv_get_property(mpv(), prop::kVideoTrackId, MPV_FORMAT_INT64, &trackId) < 0) {
    return;
  }
  file_.hasVideo = true;
  int64_t width = 0;
  int64_t height = 0;
  if (mpv_get_property(mpv(), prop::kVideoWidth, MPV_FORMAT_INT64, &width) < 0 ||
      mpv_get_property(mpv(), prop::kVideoHeight, MPV_FORMAT_INT64, &height) < 0) {
    mpv_get_property(mpv(), prop::kVideoDemuxWidth, MPV_FORMAT_INT64, &width);
    mpv_get_property(mpv(), prop::kVideoDemuxHeight, MPV_FORMAT_INT64, &height);
  }
  file_.pictureSize = QSize(int(width), int(height));
  int64_t storedWidth = 0;
  int64_t storedHeight = 0;
  file_.squarePixels =
      mpv_get_property(mpv(), prop::kVideoStoredWidth, MPV_FORMAT_INT64, &storedWidth) >= 0 &&
      mpv_get_property(mpv(), prop::kVideoStoredHeight, MPV_FORMAT_INT64, &storedHeight) >= 0 &&
      storedWidth == width && storedHeight == height;
}

bool MpvBackend::hasAudioTrack() const {
  int64_t count = 0;
  mpv_get_property(mpv(), prop::kTrackCount, MPV_FORMAT_INT64, &count);
  for (int64_t i = 0; i < count; ++i) {
    const QByteArray name = QString::fromLatin1(prop::kTrackTypeFormat).arg(i).toLatin1();
    const MpvString type(mpv_get_property_string(mpv(), name.constData()));
    if (type != nullptr && std::strcmp(type.get(), "audio") == 0) {
      return true;
    }
  }
  return false;
}

std::optional<std::optional<SoundTrackFacts>> MpvBackend::soundTrackFactsOf(const MediaFile& media) const {
  return readBounded<std::optional<SoundTrackFacts>>(
      media.share, [path = media.path, content = media.content](ReadWatch&) {
        return readSoundTrackFacts(path, content);
      });
}

int MpvBackend::whyNoOutput(int result, const MediaFile& media) const {
  if (result != kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED &&
      result != kMpvErrorBase - MPV_ERROR_NOTHING_TO_PLAY) {
    return result;
  }
  // libmpv says as much when the sound's decoder refuses a damaged track as when the output
  // does not start; the file itself tells which.
  bool empty = file_.empty;
  int sampleRate = file_.sampleRate;
  const std::optional<std::optional<SoundTrackFacts>> facts = soundTrackFactsOf(media);
  if (facts && !*facts && result == kMpvErrorBase - MPV_ERROR_AO_INIT_FAILED) {
    return kErrorSoundDamaged;  // libmpv found a sound track that a look of our own cannot read
  }
  if (facts && *facts) {
    if (!(*facts)->decodable) {
      return kErrorSoundDamaged;
    }
    empty = empty || (!(*facts)->hasSamples && file_.demuxPixels == 0);
    if (!file_.soundRead) {
      sampleRate = (*facts)->sampleRate;
    }
  }
  if (empty) {
    return kErrorNoMediaData;
  }
  if (sampleRate > 0 && sampleRate < kMinSampleRate) {
    return kErrorSampleRate;
  }
  return result;
}

bool MpvBackend::hasSelectedTrack() const {
  int64_t id = 0;
  return mpv_get_property(mpv(), prop::kAudioTrackId, MPV_FORMAT_INT64, &id) >= 0 ||
         mpv_get_property(mpv(), prop::kVideoTrackId, MPV_FORMAT_INT64, &id) >= 0;
}

bool MpvBackend::hasAudioOutput() const {
  const MpvString output(mpv_get_property_string(mpv(), prop::kCurrentAo));
  return output != nullptr && output.get()[0] != '\0';
}

int MpvBackend::unload() {
  if (engine_) {
    engine_->midiStreams.withdraw();
    engine_->files.withdraw();
  }
  const bool loaded = file_.loaded;
  const std::shared_ptr<ReadWatch> reads = file_.reads;
  forgetFile();
  if (!loaded || !engine_) {
    return kResultOk;
  }
  const char* command[] = {prop::kStopCommand, nullptr};
  const int result = mpv_command(mpv(), command);
  // Wait for the file to be gone, so its last events do not reach the next open. An instance
  // that cannot let go of its file (a read that never returns) is not waited for: the next
  // open starts a fresh one.
  if (!waitUntil([this] { return idle_; }, kStopBoundMs)) {
    stalled_shares::leave(reads);
    abandonEngine();
    return kResultOk;
  }
  // The stopped file's last events are taken; what they told belongs to no file.
  forgetFile();
  return resultOfMpvError(result);
}

int MpvBackend::close() {
  if (!engine_ && !file_.loaded) {
    return kResultOk;
  }
  return unload();
}

// --- volume ---

// libmpv's `volume` property is cubic in amplitude: the gain applied to the samples is
// (volume / 100)³. The output level is linear in amplitude, so it goes through the cube root.
double MpvBackend::volumePropertyFor(double percent) {
  return 100.0 * std::cbrt(std::clamp(percent, 0.0, 100.0) / 100.0);
}

double MpvBackend::percentForVolumeProperty(double volume) {
  return 100.0 * std::pow(std::max(volume, 0.0) / 100.0, 3.0);
}

bool MpvBackend::setOutputVolume(double percent) {
  double volume = volumePropertyFor(percent);
  if (engine_ && mpv_set_property(mpv(), prop::kVolume, MPV_FORMAT_DOUBLE, &volume) < 0) {
    return false;
  }
  // A fresh instance (after an abandoned one) starts with it.
  outputPercent_ = std::clamp(percent, 0.0, 100.0);
  return true;
}

double MpvBackend::outputVolume() const {
  double volume = 0;
  if (!engine_) {
    return outputPercent_;
  }
  if (mpv_get_property(mpv(), prop::kVolume, MPV_FORMAT_DOUBLE, &volume) < 0) {
    return 0;
  }
  return percentForVolumeProperty(volume);
}

// --- texts and tags ---

QString MpvBackend::errorText(int code) const {
  return mpvBackendErrorText(code, soundFont_);
}

MediaTags MpvBackend::tags() const {
  if (mpv() == nullptr || !file_.loaded) {
    return {};
  }
  const auto tag = [this](const char* property) {
    const MpvString value(mpv_get_property_string(mpv(), property));
    return value ? QString::fromUtf8(value.get()) : QString();
  };
  return MediaTags{
      .title = tag(prop::kTitleTag), .artist = tag(prop::kArtistTag), .album = tag(prop::kAlbumTag)};
}
