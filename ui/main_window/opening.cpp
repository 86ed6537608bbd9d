// SPDX-License-Identifier: GPL-3.0-or-later
// Opening media: the open dialog, the open sequence shared by every open path, and the
// command-line open of FormCreate.
#include <QDir>
#include <QFileInfo>

#include "playback/play_texts.h"
#include "ui/display_panel.h"
#include "ui/last_folder.h"
#include "ui/main_window/main_fenster.h"
#include "ui/player_control.h"
#include "widgets/bitmap_slider.h"
#include "widgets/gradient_progress.h"
#include "widgets/integer_edit.h"
#include "widgets/picture_image.h"
#include "widgets/skin_label.h"
#include "widgets/starfield.h"

void TMainFenster::FormCreate() {
  FDragging = false;
  if (!arguments_.isEmpty()) {
    OpenFileCommand(arguments_.constFirst());
  }
  UpdateVolLevHint();
}

void TMainFenster::OpenSequence(const QString& fileName, const std::function<void()>& modeSteps) {
  Player.setFileName(fileName);
  // The dialog starts where the file opened now lies, however it came (the dialog, the command
  // line, a drop, a forwarded start, the desktop's media controls), and there after a restart.
  const QFileInfo file(fileName);
  if (file.absoluteDir().exists()) {
    OpenDlg.initialDir = file.absolutePath();
    rememberOpenFolder(OpenDlg.initialDir);
  }
  // Stays set when the open throws: its error box has then said why no file is open.
  FOpenFailed = true;
  Player.open();
  FOpenFailed = false;
  Player.play();
  EnablePlaybackControls();
  modeSteps();
  ApplyMediaLength();
  Timer->start();
  ShowAndHide(Play_on, Play);
}

void TMainFenster::OpenClick() {
  if (!OpenDlg.execute()) {
    return;
  }
  OpenChosenFile();
}

void TMainFenster::OpenChosenFile() {
  OpenSequence(OpenDlg.fileName(), [this] {
    if (AudioMode()) {
      Player.setDisplay(PlayerWindow);
      Tamblo->hide();
      StarfieldStep();
    } else {
      StarfieldStep();
      Player.setDisplay(Display);
    }
    DeviceModeStep();
  });
}

void TMainFenster::DeviceModeStep() {
  if (AudioMode()) {
    Player.setTimeFormat(MediaBackend::kTimeFormatHms);
  } else {
    Player.setDisplayRect(Display->rect());
    Player.setTimeFormat(MediaBackend::kTimeFormatMilliseconds);
  }
}

// The dialog path of PlayClick, taken while no file name has been set.
void TMainFenster::PlayClick() {
  if (!Player.fileName().isEmpty()) {
    Player.play();
    Timer->start();
    ShowAndHide(Play_on, Play);
  } else if (OpenDlg.execute()) {
    OpenSequence(OpenDlg.fileName(), [this] { DeviceModeStep(); });
  } else {
    Player.close();
  }
  StarfieldStep();
  Tamblo->hide();
}

void TMainFenster::EnablePlaybackControls() {
  Pause->setEnabled(true);
  Pause_on->setEnabled(true);
  Stop->setEnabled(true);
  Zuruck->setEnabled(true);
  Weiter->setEnabled(true);
  Slider1->setEnabled(true);
  Dot->setEnabled(true);
}

// Every use asks the device again; the window keeps no copy of the length.
void TMainFenster::ApplyMediaLength() {
  Progress->setMaximum(Player.length());
  Slider1->setMaximum(Player.length());
  startEdit().setMaxValue(Player.length());
  ByteProg->setHint(totalHint(Player.length()));
}
