// SPDX-License-Identifier: GPL-3.0-or-later
// The 10 ms position timer: copies the device position into the window and notices the end of
// the media. Every mention of the position is a fresh device query.
#include "playback/play_texts.h"
#include "ui/main_window/main_fenster.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/picture_image.h"
#include "widgets/progress_core.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

void TMainFenster::TimerTimer() {
  ShowPositionDisplays(Player.position());
  Slider1->setPosition(Player.position());
  VolLev->setHint(paddedVolLevHint(VolumePercent(), ProgressPercent()));
  if (Stern->active()) {
    Stern->setMaxSpeed(static_cast<quint8>(2 * ProgressPercent()));
  }
  if (!Player.isOpen()) {
    // The timer runs with no device: a failed open while media was playing, or a file the
    // device gave up. The window goes back to the stopped state as at the end of the media,
    // with the timer off. A failed open has said why in its own error box; for a file given up
    // the length query raises the device's reason, once.
    ShowStoppedDisplays();
    ShowStoppedState();
    if (!FOpenFailed) {
      Player.length();
    }
    return;
  }
  if (Player.outputInterrupted()) {
    // The sound output went away: the media halts as paused where its sound stopped, so it
    // plays on from there once an output is back; the device says why, once.
    PauseClick();
    Player.reportInterruption();
    return;
  }
  if (Player.position() == Player.length()) {
    ShowStoppedDisplays();
    Player.stop();
    ShowStoppedState();
  }
}

void TMainFenster::ShowPositionDisplays(qint32 position) {
  ByteProg->setCaption(QString::number(position));
  Progress->setPosition(position);
  Progress->setCaption(FormatPlayTime());
}

// The displays of the stopped state: position, bar, time text, label and hint at zero.
void TMainFenster::ShowStoppedDisplays() {
  Slider1->setPosition(0);
  Progress->setPosition(0);
  Progress->setCaption(QStringLiteral("0:0"));
  ByteProg->setCaption(QStringLiteral("0"));
  UpdateVolLevHint();
}

// The rest of the return to the stopped state: the starfield halts but stays visible, the logo
// shows, Play replaces Play_on, the timer stops.
void TMainFenster::ShowStoppedState() {
  Stern->setActive(false);
  Tamblo->show();
  ShowAndHide(Play, Play_on);
  Timer->stop();
}

QString TMainFenster::FormatPlayTime() {
  return formatPlayTime(Player.position());
}

int TMainFenster::VolumePercent() const {
  return volumePercent(Slider2->position());
}

int TMainFenster::ProgressPercent() const {
  return progressPercent(Progress->position(), Progress->minimum(), Progress->maximum());
}

void TMainFenster::UpdateVolLevHint() {
  VolLev->setHint(volLevHint(VolumePercent(), ProgressPercent()));
}
