// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "playback/mpv_backend.h"
#include "tests/support/recording_error_box.h"
#include "tests/support/window_fixture.h"

class MpvBackend;

// The real window class with the program's real engine and volume output: the libmpv backend
// (its audio output chosen by QUORVI_AUDIO_OUTPUT as in the program) and the wave-out output
// over the engine's level. The open dialog is scripted, errors are recorded, and the window is
// never shown.
class RealPlaybackWindow {
 public:
  RealPlaybackWindow();
  ~RealPlaybackWindow();

  TMainFenster& w() { return *window; }
  // Runs a handler as an event would: an exception reaches the recording error box.
  void run(const std::function<void()>& handler);
  // OpenClick with the dialog answering `file` and `filterIndex` (1 audio, 2 video).
  void openViaDialog(const QString& file, int filterIndex = 1);
  // The position the window shows (ByteProg).
  qint32 shownPosition();
  // The recorded messages, one per line (for failure output).
  std::string errorLines() const;

  MpvBackend* engine = nullptr;
  ScriptedFileDialog* dialog = nullptr;
  RecordingErrorBox* errors = nullptr;
  std::unique_ptr<TMainFenster> window;
};

// Runs the event loop (the position timer, libmpv's queued events) until `done` holds; false
// after `boundMs`. `each` runs on every round (e.g. to take recorded sound).
bool runUntil(const std::function<bool()>& done, int boundMs = 10000, const std::function<void()>& each = {});
// Runs the event loop for `ms`.
void runFor(int ms, const std::function<void()>& each = {});
