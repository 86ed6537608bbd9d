// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "playback/file_stream.h"
#include "playback/media_backend.h"
#include "playback/mpv_engine.h"
#include "playback/mpv_handle.h"
#include "playback/news_pacing.h"
#include "playback/open_checks.h"
#include "playback/playback_clock.h"
#include "playback/sound_track_facts.h"
#include "playback/video_renderer.h"
#include "playback/wake_signal.h"
#include "playback/wave_out.h"

// The real media backend over libmpv, one instance at a time: closing a file only unloads it, but
// an instance that stops answering (a read of a stalled network share that never returns keeps
// libmpv from ever finishing the file) is abandoned, not waited for. Its teardown runs on a
// thread of its own, and the next open gets a fresh instance at once (mpv_engine.h).
//
// It plays local files only: a name is always taken as a path, never as a URL or a protocol, and
// references inside files (playlists, directories, linked files) are not followed by libmpv. A
// local M3U playlist is resolved before the open instead: its first entry that names a local
// regular file is what loads (open_checks.h).
//
// Every read of the user's file is bounded. The looks before an open (content sniffing, the
// playlist, the MIDI song, the picture size) and after it (the stream scan, the sound track's
// facts) run through bounded_work; libmpv reads the file through a private stream
// (file_stream.h) whose reads are watched, and a read that has not returned for kReadBoundMs
// gives the file up with kResultFileLost, whatever the playback clock does.
//
// The position shown while playing comes from PlaybackClock: libmpv's reports, run on with the
// monotonic clock between them.
//
// Threading: every method runs on the UI thread that created the backend. libmpv's wakeup and
// render-update callbacks run on libmpv's threads and do nothing but hand the news to the UI
// thread, where events are drained and frames rendered: as a queued call, or, while the
// position is asked for on a tick, with the next query (news_pacing.h), or, while a command
// waits for libmpv (an open, a seek, an unload), by waking that wait.
//
// Video is drawn with libmpv's software renderer (video_renderer.h) into a QImage of the target
// rectangle's size, which is handed to the current VideoSurface each time libmpv has a new frame.
//
// Audio goes to the output named by the environment variable QUORVI_AUDIO_OUTPUT (e.g. "null"
// for tests and headless runs); unset, libmpv chooses. The backend is also that output's level
// (OutputLevel): libmpv's volume, carried over to every fresh instance.
//
// MIDI files (known by their content) play through the same engine: a synthesizer renders them
// into a private stream that libmpv reads as a WAV file (MidiStreamSource).
class MpvBackend : public MediaBackend, public OutputLevel {
 public:
  // The backend's own result codes (besides MediaBackend's shared ones). libmpv's errors map to
  // kMpvErrorBase - mpv_error (libmpv's codes are negative).
  static constexpr int kErrorEngine = 100;  // libmpv could not be started
  static constexpr int kErrorNoFileName = 101;
  static constexpr int kErrorFileNotFound = 102;
  static constexpr int kErrorIsDirectory = 103;
  static constexpr int kErrorNotAFile = 104;   // a device, pipe or socket
  static constexpr int kErrorTimeout = 105;    // the file did not load within kOpenTimeoutMs
  static constexpr int kErrorReference = 106;  // the file only refers to other media
  // A playlist that names no local file to play.
  static constexpr int kErrorEmptyPlaylist = 107;
  // A Multimedia Movie (.mmm): no decoder for it exists here.
  static constexpr int kErrorMultimediaMovie = 108;
  // A seek that did not finish within kSeekWaitMs: the media stands halted at the target while
  // libmpv carries it out (kept as the result, never shown).
  static constexpr int kErrorSeekPending = 109;
  // The file exists but may not be read (or its folder may not be entered).
  static constexpr int kErrorAccessDenied = 110;
  // The file's picture is larger than kMaxPicturePixels.
  static constexpr int kErrorPictureTooLarge = 111;
  // The file holds no sound and no picture to play (a WAV without samples, say).
  static constexpr int kErrorNoMediaData = 112;
  // The sound's sample rate is below kMinSampleRate, which no output starts with.
  static constexpr int kErrorSampleRate = 113;
  // The sound track is damaged: no decoder accepts what the file declares of it.
  static constexpr int kErrorSoundDamaged = 114;
  // A playlist, stream description or edit list (kErrorReferenceBase + ReferenceKind).
  static constexpr int kErrorReferenceBase = 130;
  // MIDI files.
  static constexpr int kErrorSoundFontMissing = 120;     // no file at the SoundFont's path
  static constexpr int kErrorSoundFontUnreadable = 121;  // the synthesizer could not load it
  static constexpr int kErrorMidiDamaged = 122;
  static constexpr int kErrorMidiNoTracks = 123;
  static constexpr int kErrorMidiTimeBase = 124;
  static constexpr int kErrorMidiTooLarge = 125;
  static constexpr int kErrorMidiUnreadable = 126;
  static constexpr int kMpvErrorBase = 1000;

  static constexpr int kOpenTimeoutMs = 10000;
  // How long a seek may hold the user-interface thread before it is left to finish on its own.
  static constexpr int kSeekWaitMs = 150;
  // How long unloading a file may take before the instance counts as stalled.
  static constexpr int kStopBoundMs = 500;
  // How long the teardown of the last instance is waited for when the backend goes.
  static constexpr int kTeardownBoundMs = 1500;
  // A read of the open file that has not returned for this long: the share stopped answering,
  // and the file is given up (kResultFileLost). The same bound holds for the program's own reads
  // of the file before an open. A slow share whose reads each take a few seconds plays on.
  static constexpr int kReadBoundMs = 8000;
  // A read taking longer than this holds the position where it is (the data is not arriving).
  static constexpr int kSlowReadMs = 100;
  // A picture at its own size reaching past what its surface shows is drawn only as far as it is
  // seen and this many pixels more on the right and at the bottom (see drawnRect).
  static constexpr int kPieceEdge = 8;
  // The largest picture decoded (4096 x 4096: 4K video fits); larger ones are refused before
  // their first frame, since every decoded frame of such a picture holds gigabytes.
  static constexpr qint64 kMaxPicturePixels = 4096LL * 4096LL;
  // Below this, an audio output that fails to start is put down to the rate (telephone sound
  // has 8000 Hz; nothing real has less than 1000).
  static constexpr int kMinSampleRate = 1000;

  // `readBoundMs`: see kReadBoundMs (tests of stalled shares shorten it).
  explicit MpvBackend(int readBoundMs = kReadBoundMs);
  ~MpvBackend() override;
  MpvBackend(const MpvBackend&) = delete;
  MpvBackend& operator=(const MpvBackend&) = delete;

  int open(const QString& fileName) override;
  int close() override;
  int play(std::optional<qint32> from) override;
  int pause() override;
  int stop() override;
  int seek(qint32 ms) override;
  int seekToStart() override;
  MediaQuery position() override;
  MediaQuery length() override;
  int setTimeFormat(int format) override;
  bool hasVideo() const override { return file_.hasVideo; }
  QSize pictureSize() const override { return file_.pictureSize; }
  // The loaded file's title, artist and album from libmpv's `metadata` (keys in any case).
  MediaTags tags() const override;
  int setVideoSurface(VideoSurface* surface) override;
  int setVideoRect(const QRect& rect) override;
  QString errorText(int code) const override;

  // The engine's output level in per cent of the source's amplitude (0..100, linear: 50 is
  // -6 dB). It applies to what plays now and to every file opened later. Returns false when
  // libmpv refuses the value.
  bool setOutputVolume(double percent) override;
  double outputVolume() const override;
  // libmpv's `volume` property for a linear level in per cent, and back.
  static double volumePropertyFor(double percent);
  static double percentForVolumeProperty(double volume);

  // Starts an engine now, when none runs (an open starts one otherwise); true when one runs.
  // Without one, every open fails with kErrorEngine.
  bool startEngine() { return ensureEngine(); }

  // How many abandoned instances are still being torn down (their threads blocked in libmpv).
  // While any is, the process ends without waiting for them.
  static int teardownsRunning();

 private:
  // The file that loads, as our own looks at it need it.
  struct MediaFile {
    QString path;
    QByteArray share;  // its file system (stalled_shares.h)
    ContentEnd content;
  };

  // What libmpv is asked of a file once it has loaded; the replies fill it in.
  struct LoadedReads {
    int pending = 0;
    int64_t width = 0;
    int64_t height = 0;
    std::optional<double> seconds;
  };

  // Everything known of the open file. Reset in one place, forgetFile().
  struct OpenFile {
    bool loaded = false;  // open, as far as the device is concerned
    // libmpv ended the open file by itself.
    bool gone = false;
    // ... because its sound output went away; the file stands halted, to be loaded again
    // (`name`) when it plays on. `lossTold`: a query has said so.
    bool outputLost = false;
    bool lossTold = false;
    QString name;  // as open() was given it
    // The one file libmpv may load (the private stream's name).
    QByteArray expectedPath;
    // The reads of the user's file (empty for a MIDI song, which is rendered, not read).
    std::shared_ptr<ReadWatch> reads;
    // What the drained events told; the waits look at these.
    bool fileLoaded = false;
    // The reads made when the file loaded, until their replies are all in.
    LoadedReads loadedReads;
    // The loaded file's picture, as the demuxer tells it (0 when it has none).
    qint64 demuxPixels = 0;
    // The loaded file's sound: its declared sample rate (0: none or unknown), and whether the
    // file is empty (no picture and a length of 0).
    int sampleRate = 0;
    bool empty = false;
    // Whether libmpv still held the file's sound when those were read (it lets go of a file
    // whose sound cannot start at once, and the reads then fail).
    bool soundRead = false;
    // The restart count when the last seek was issued: the seek is in flight until it changes.
    std::optional<quint64> seekInFlightSince;
    // Observed properties: libmpv sends their changes as events, so a query reads these
    // instead of waking libmpv's core thread.
    std::optional<double> timePos;  // seconds; empty while libmpv has no position
    bool eofReached = false;
    std::optional<double> duration;  // seconds
    // The position shown, from libmpv's reports and the monotonic clock; its length is the
    // file's, asked once.
    PlaybackClock clock;
    bool hasVideo = false;
    QSize pictureSize;
    // The picture is stored at the size it is shown (no pixel aspect to stretch it by).
    bool squarePixels = false;
    VideoSurface* surface = nullptr;
    std::optional<QRect> rect;
  };

  // Starts a libmpv instance with this backend's options, callbacks and output level.
  std::unique_ptr<MpvEngine> createEngine();
  // Drops the current instance without waiting for it and forgets its file; the next open (or
  // any command that needs one) starts a fresh instance.
  void abandonEngine();
  // A running instance: the current one, or a fresh one after an abandoned one.
  bool ensureEngine();
  mpv_handle* mpv() const;
  mpv_render_context* renderContext() const;
  // Takes the picture off the surface and forgets everything about the file.
  void forgetFile();
  // How long the read of the open file under way at `now` has taken; 0 when none is (or the
  // file is a MIDI song, which is rendered, not read).
  qint64 readPendingMs(qint64 now) const;
  // A read of the open file has not returned for the bound: the share stopped answering.
  bool readStalled(qint64 now = ReadWatch::now()) const;
  // Gives the file up after a stalled read (with its instance, which waits for the read).
  MediaQuery fileLost();

  static void onWakeup(void* self);
  static void onRenderUpdate(void* self);

  // The instance's name for the file the checks chose: the MIDI song's stream, or the file's.
  int prepareTarget(OpenCheck& check, QString& target);
  // Runs `work` (a look at the user's file on `share`, given the look's ReadWatch) within the
  // read bound; empty when it did not return, and the look then counts against its share.
  template <typename T, typename Work>
  std::optional<T> readBounded(const QByteArray& share, Work work) const;

  void drainEvents();
  // Takes the news left for the position query (a mask of NewsPacing::News).
  void takeNews(unsigned news);
  // A new frame from libmpv, on the UI thread: rendered when libmpv says it is one.
  void renderUpdate();
  // A position query: takes the news left for it, and keeps the fallback timer running.
  void queryPaced();
  // Takes every event libmpv has queued for this client, without waiting.
  void pumpEvents();
  void handleEvent(const mpv_event& event);
  void handlePropertyChange(quint64 id, const mpv_event_property& property);
  // Ends the file before its decoders start when a picture track is larger than the limit.
  void refuseLargePictures();
  // A reply to one of the reads asked when the file loaded; the last one sets what the file is.
  void takeLoadedRead(quint64 id, int error, const mpv_event_property& property);
  // Handles libmpv's events and takes its new frames until `done` holds or `timeoutMs` passed;
  // false on timeout.
  bool waitUntil(const std::function<bool()>& done, int timeoutMs);

  int setPaused(bool paused);
  // Asks libmpv to pause without waiting for its core to carry it out.
  int pauseWithoutWaiting();
  // Whether the last seek left in flight is still under way (takes the queued events first).
  bool seekInFlight();
  // Loads the file again after its output went away and plays it from where it halted; while no
  // output starts, it stays halted there (kResultOutputLost).
  int playAfterOutputLoss(std::optional<qint32> from);
  int seekTo(qint32 ms);
  // Issues an exact seek and waits up to `waitMs` for libmpv to carry it out; a seek already in
  // flight is not waited for again (libmpv replaces its target).
  int runSeek(qint32 ms, int waitMs);
  int halt();
  // True once playback has really reached the end: every sample played and libmpv halted there.
  bool reachedEnd();
  // Reads the clock and the end flag from libmpv itself. Commands use it; queries do not, since
  // every synchronous read stops libmpv's core thread. With `Report::kNo` the position read is
  // not handed to the playback clock.
  enum class Report { kNo, kYes };
  void refreshClock(Report report = Report::kYes);
  // Hands libmpv's position (time-pos) to the clock, as told at `at`.
  void reportPosition(qint64 at);
  int unload();
  void learnVideo();
  // The loaded file has a sound track, and an audio output is running to play it.
  bool hasAudioTrack() const;
  // A sound or picture track of the loaded file is playing.
  bool hasSelectedTrack() const;
  // What the container of `media` says of its sound, read within the read bound; empty when the
  // read did not return, an empty inner value when the file tells nothing.
  std::optional<std::optional<SoundTrackFacts>> soundTrackFactsOf(const MediaFile& media) const;
  // The reason an audio output did not start or nothing was left to play (`result`), made
  // precise where the file tells: a damaged sound track, a sound without a single sample, or a
  // sample rate no output plays.
  // `media` is asked itself when libmpv gave it up before its sound could be looked at.
  int whyNoOutput(int result, const MediaFile& media) const;
  bool hasAudioOutput() const;
  QRect targetRect() const;
  // Where the current frame is drawn and in which piece: the whole target, or, of a picture at
  // its own size reaching past the surface's visible area, the part inside it. Empty when the
  // frame goes nowhere or to a surface that shows nothing.
  QRect drawnRect() const;
  // Tells libmpv's renderer whether the picture is drawn at its own size, cut off by the size
  // drawn, or stretched over it.
  void setDrawnAtOwnSize(bool ownSize);
  void renderFrame();
  void clearSurface();

  // `context_` (the receiver of the queued calls) goes last.
  QObject context_;
  std::unique_ptr<MpvEngine> engine_;
  const int readBoundMs_;
  double outputPercent_ = 100;  // carried over to a fresh instance

  std::atomic<bool> drainQueued_{false};
  std::atomic<bool> renderQueued_{false};
  NewsPacing pacing_;
  // Takes the news left for a query that did not come.
  QTimer pacingFallback_;
  // When libmpv last told of news (ReadWatch::now()): the events drained later were queued by
  // then, a position among them was the engine's at that moment.
  std::atomic<qint64> newsAt_{0};
  bool takingNews_ = false;
  // While waitUntil waits, libmpv's callbacks wake it: for a frame as well as for events, since
  // libmpv holds back the end of a load or a seek until its first frame has been taken.
  std::atomic<bool> waiting_{false};
  WakeSignal waitWake_;
  RenderedFrames renderedFrames_;

  // What the engine's events told of the engine itself.
  bool idle_ = true;
  quint64 restarts_ = 0;
  quint64 endFiles_ = 0;
  int endFileResult_ = kResultOk;
  QString soundFont_;  // the SoundFont the last MIDI file asked for (for its error text)

  OpenFile file_;
};
