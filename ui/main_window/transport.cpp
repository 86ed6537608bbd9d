// SPDX-License-Identifier: GPL-3.0-or-later
// The transport buttons. The player's state is the visibility of the two picture pairs: a
// handler reads it afresh and changes it only through ShowAndHide.
#include "playback/play_texts.h"
#include "ui/main_window/main_fenster.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/integer_edit.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

// Derives the playback state from which pictures are shown, and carries out play, pause and stop.
// The handlers change device, position timer, starfield and pictures together, so State() reads
// the result afresh next time. Both ways of resuming first apply an open start-position editor
// through CommitStartEdit.
TMainFenster::PlayerState TMainFenster::State() const {
  if (Shown(Play) && Shown(Play_on) && Shown(Pause) && Shown(Pause_on)) {
    return PlayerState::Start;
  }
  // Tested before Pause because StopClick leaves Play and Pause both shown; the other order would
  // report Playing.
  if (Shown(Play)) {
    return PlayerState::Stopped;
  }
  return Shown(Pause) ? PlayerState::Playing : PlayerState::Paused;
}

void TMainFenster::StarfieldStep() {
  if (AudioMode()) {
    Stern->setActive(true);
    Stern->show();
  } else {
    Stern->setActive(false);
    Stern->hide();
  }
}

void TMainFenster::CommitStartEdit() {
  // Hiding the editor makes a second call do nothing, so its value is applied once per opening.
  if (StartEdit != nullptr && Shown(StartEdit)) {
    StartEdit->hide();
    Dot->setState(TPicState::stDefault);
    Player.setFromPosition(StartEdit->value());
  }
}

void TMainFenster::Play_onClick() {
  if (Shown(Pause)) {
    Player.pause();
    Stern->setActive(false);
    ShowAndHide(Pause_on, Pause);
    Timer->stop();
    return;
  }
  CommitStartEdit();
  Player.play();
  StarfieldStep();
  ShowAndHide(Pause, Pause_on);
  Timer->start();
}

void TMainFenster::PauseClick() {
  // Play_on is hidden while stopped, so a pause then cannot show Pause_on beside Play.
  if (!Shown(Play_on)) {
    return;
  }
  Player.pause();
  Stern->setActive(false);
  ShowAndHide(Pause_on, Pause);
  Timer->stop();
}

void TMainFenster::Pause_onClick() {
  CommitStartEdit();
  StarfieldStep();
  Player.play();
  ShowAndHide(Pause, Pause_on);
  Timer->start();
}

void TMainFenster::StopClick() {
  Player.stop();
  Player.setPosition(0);
  ShowStoppedDisplays();
  // With the starfield hidden, as StarfieldStep leaves it outside audio mode, the logo stays as it
  // is.
  if (Shown(Stern)) {
    Stern->setActive(false);
    Stern->hide();
    Tamblo->show();
  }
  ShowAndHide(Play, Play_on);
  ShowAndHide(Pause, Pause_on);
  Timer->stop();
}
