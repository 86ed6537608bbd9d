// SPDX-License-Identifier: GPL-3.0-or-later
// The user's commands as every way in asks them: the command line, the keys, the desktop's
// media controls, a later start's forwarded request. Each runs what the matching click (or drag)
// runs, so the window behaves the same whichever way a command came.
#include <algorithm>

#include "ui/main_window/main_fenster.h"
#include "widgets/bitmap_slider.h"

void TMainFenster::OpenFileCommand(const QString& fileName) {
  OpenSequence(fileName, [] {});
}

void TMainFenster::PlayPause() {
  if (Shown(Play)) {
    PlayClick();
  } else if (Shown(Play_on)) {
    Play_onClick();
  }
}

void TMainFenster::PlayCommand() {
  switch (State()) {
    case PlayerState::Start:
    case PlayerState::Stopped:
      PlayClick();
      break;
    case PlayerState::Paused:
      Play_onClick();
      break;
    case PlayerState::Playing:
      break;
  }
}

void TMainFenster::PauseCommand() {
  if (State() == PlayerState::Playing) {
    PauseClick();
  }
}

void TMainFenster::StopCommand() {
  if (Stop->isEnabled()) {
    StopClick();
  }
}

void TMainFenster::MoveToCommand(qint64 ms) {
  const qint64 length = Player.length();
  if (ms >= length && Shown(Pause)) {
    // The slider's handler would play on after the seek, and a play at the end of the media
    // starts it again from the beginning (the device's rewind rule). A move to the end (or past
    // it) ends the media instead: the device halts at its end, and the position tick, run at
    // once, finds it there and returns the window to the stopped state, as when it plays to
    // its end.
    Player.setPosition(static_cast<qint32>(length));
    TimerTimer();
    return;
  }
  Slider1->setPosition(static_cast<qint32>(std::clamp<qint64>(ms, 0, Slider1->maximum())));
  Slider1Changed();
}

void TMainFenster::SetVolumeCommand(int position) {
  Slider2->setPosition(position);
  Slider2Changed();
}
