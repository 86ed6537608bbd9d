// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "playback/media_device.h"
#include "playback/sound_control.h"
#include "playback/wave_out.h"
#include "ui/open_dialog.h"
#include "ui/skin.h"
#include "ui/skin_form.h"
#include "widgets/picture_button.h"

class BitmapSlider;
class DisplayPanel;
class GradientProgress;
class HotLink;
class IntegerEdit;
class MediaBackend;
class PictureImage;
class PlayerControl;
class SkinLabel;
class Starfield;
class TInvent;
class TrayIcon;
class UrlOpener;

// What the main window gets from outside: the platform services behind small interfaces, so
// that handler sequences can be tested with scripted fakes, and the command-line arguments.
struct MainFensterServices {
  std::unique_ptr<MediaBackend> mediaBackend;
  std::unique_ptr<FileDialogRunner> fileDialog;
  std::unique_ptr<UrlOpener> urlOpener;
  std::unique_ptr<WaveOut> waveOut;  // null: no output with volume control
  QStringList arguments;             // after the program's own path
};

// The player's skinned main window `MainFenster`. Its controls are members named as the window
// definition names them; its behaviour lives in the event handlers below, each a straight
// sequence of control writes and device calls. The player's state is not kept in variables: it
// is the visibility of the Play/Play_on and Pause/Pause_on pairs, Timer's and Stern's activity,
// the device's own state and the open dialog's filter index.
//
// The handlers are defined by concern, one file each in ui/main_window/: main_fenster.cpp
// (creation, layout, shutdown), window_handling.cpp (drag, switches), opening.cpp,
// transport.cpp, position_tracking.cpp, seeking.cpp, volume.cpp, and the other input paths:
// file_drop.cpp, keyboard.cpp, accessibility.cpp (names for screen readers),
// forwarded_start_receiver.* (a second start's file) and mpris_* (the desktop's media controls).
class TMainFenster : public SkinForm {
  Q_OBJECT

 public:
  TMainFenster(const Skin& skin, MainFensterServices services);
  ~TMainFenster() override;

  // --- Controls, in creation order (later ones lie above earlier ones) ---
  PictureImage* HintergrImg;
  PictureButton* Play_on;
  PictureButton* Play;
  PictureButton* Pause_on;
  PictureButton* Stop;
  PictureButton* Zuruck;
  PictureButton* Weiter;
  PictureButton* Open;
  PictureImage* Leiste;
  PictureButton* SwitchLevel;
  GradientProgress* Progress;
  SkinLabel* ByteProg;
  PictureImage* VolLev;
  PictureButton* SwitchVol;
  PictureButton* Dot;
  PictureButton* Pause;
  SkinLabel* CloseBtn;
  HotLink* Quorvi;
  PictureButton* minimizeBtn;
  SkinLabel* optBtn;
  BitmapSlider* Slider2;
  PlayerControl* PlayerWindow;  // the device control's own (never visible) window
  BitmapSlider* Slider1;
  DisplayPanel* Display;
  Starfield* Stern;
  PictureImage* Tamblo;
  // Made by startEdit(), which the window's polish (before it is first shown) calls: a line edit
  // is slow to make and the splash waits for the window to be built. Null until then.
  IntegerEdit* StartEdit = nullptr;

  // --- Components without a window ---
  QTimer* Timer;
  OpenDialog OpenDlg;
  MediaDevice Player;

 private:
  std::unique_ptr<WaveOut> waveOut_;  // before Sound, which uses it

 public:
  SoundControl Sound;

  // The notification-area icon: inactive until the splash hands over. It is declared here with
  // its class name qualified because the member carries the same name.
  ::TrayIcon* TrayIcon = nullptr;
  // The splash window, which FormShow shows modally; set by the start-up.
  TInvent* Invent = nullptr;

  // The start-up around the splash phase. ShowTaskbarEntry gives the application its task bar
  // entry before the splash where the desktop keeps a minimized window off the screen (an EWMH
  // window manager that supports the hidden state): the window is mapped minimized, titled
  // "Quorvi" with the program icon, and with nothing of it drawn. Elsewhere it does nothing and
  // the window is first mapped by PutOnScreen. PutOnScreen brings the window up after the
  // splash, so an entry given before stays through the hand-over instead of going and coming
  // back.
  void ShowTaskbarEntry();
  void PutOnScreen();

  // The hand-over at the end of the splash fade: the splash closes, the tray icon is added, and
  // the main window comes up (at once if a close request already ended the splash's modal phase,
  // otherwise as soon as FormShow returns).
  void HandOver();

  // --- Drag state ---
  bool FDragging = false;
  int FDragX = 0;
  int FDragY = 0;

  // Whether the last open failed (it stays so until an open succeeds). Its error box said why
  // no file is open, so the position tick that then finds no device says nothing more.
  bool FOpenFailed = false;

  // The program has begun to end: CloseBtnClick's first step, and the desktop's Quit as soon as
  // it arrives. From then on the window takes no request of the session (a later start's file
  // would be acknowledged and then lost with the program), and closingBegun lets the session's
  // services give up their names before the close animation, so a start from now on becomes the
  // player itself. Once only.
  void BeginClosing();
  bool closing() const { return FClosing; }
  bool FClosing = false;

  // --- Event handlers ---
  void FormCreate();
  void FormShow();
  void CloseBtnClick();
  void minimizeBtnClick();
  void FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void FormMouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void FormMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void SwitchLevelClick();
  void SwitchVolClick();
  void OpenClick();
  // OpenClick past its dialog: the open sequence for OpenDlg's file with OpenClick's mode steps.
  void OpenChosenFile();
  // A file dropped on the window: taken into OpenDlg as if chosen there under the filter that
  // lists its extension (audio when neither does), then opened as OpenClick opens it.
  void OpenDroppedFile(const QString& fileName);
  void PlayClick();
  void Play_onClick();
  void PauseClick();
  void Pause_onClick();
  void StopClick();
  void TimerTimer();
  void Slider1Changed();
  void ZuruckMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void WeiterMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void DotClick();
  void Slider2Changed();

  // The desktop's request to see the player (a second start without a file, the media controls'
  // Raise): the click on the tray icon that brings a hidden application back, then the window
  // comes to the front.
  void BringToFront();

  // --- The player's state ---
  // Read afresh from the picture pairs each time: they are the state, and nothing keeps a copy.
  // All four pictures shown: the start; Play shown: stopped; otherwise Pause shown: playing,
  // hidden: paused.
  enum class PlayerState { Start, Playing, Paused, Stopped };
  PlayerState State() const;
  // A control's stored visibility, whether or not the window itself is on screen.
  static bool Shown(const QWidget* control) { return !control->isHidden(); }
  // The start-position box, made now if it is not yet.
  IntegerEdit& startEdit();

  // --- User commands (user_commands.cpp) ---
  // What the command line, the keys, the desktop's media controls and a forwarded start ask; each
  // runs the handler of the matching click or drag.
  // Opens `fileName` as the command line does (no mode steps) and plays it.
  void OpenFileCommand(const QString& fileName);
  // The click on the upper picture of the play pair, as the user sees it: PlayClick while Play
  // shows (start and stopped), else Play_onClick (pause while playing, resume while paused).
  // The keyboard's Space and the desktop's play/pause command run it.
  void PlayPause();
  // Starts (PlayClick) or resumes (Play_onClick); nothing while playing.
  void PlayCommand();
  // Pauses (PauseClick) while playing; nothing otherwise.
  void PauseCommand();
  // StopClick, where the Stop button takes clicks.
  void StopCommand();
  // The position slider dragged to `ms` (clamped to the media); a move to the end or past it
  // while the media would play on ends the media there instead of starting it again.
  void MoveToCommand(qint64 ms);
  // The volume slider dragged to `position` (the slider keeps it within its range).
  void SetVolumeCommand(int position);

  // --- Shared steps of the handlers ---
  static void ShowAndHide(QWidget* a, QWidget* b);
  void EnablePlaybackControls();
  void ApplyMediaLength();
  void UpdateVolLevHint();
  QString FormatPlayTime();
  int VolumePercent() const;
  int ProgressPercent() const;
  void CommitStartEdit();
  // The counter and the bar at `position`, and the bar's time text from the device.
  void ShowPositionDisplays(qint32 position);
  // The two halves of TimerTimer's return to the stopped state (around Player.Stop); StopClick
  // shows the same displays.
  void ShowStoppedDisplays();
  void ShowStoppedState();
  void SkipBy(qint32 delta);
  // The open sequence of every open path; `modeSteps` runs between enabling the controls and
  // copying the length (the command-line path has none).
  void OpenSequence(const QString& fileName, const std::function<void()>& modeSteps);
  bool AudioMode() const { return OpenDlg.filterIndex() == OpenDialog::kAudioFilter; }
  // The starfield step of the transport handlers: running and shown in audio mode, stopped and
  // hidden in video mode.
  void StarfieldStep();
  // What every open through the dialog sets for its mode: the device's unit, and in video mode
  // the picture's place in the panel.
  void DeviceModeStep();

  // Makes the window and its controls known to assistive tools; once per process, before the
  // first window is made (Qt keeps the first accessible interface it makes for an object).
  static void InstallAccessibleInterfaces();
  // Gives every control its German name for screen readers, and marks what the pictures mean:
  // the lit picture of each transport pair, the close label as a button (accessibility.cpp).
  void NameControlsForScreenReaders();
  void NameStartEditForScreenReaders();

  // The close animation: the window's visible region shrinks from both sides in steps of two
  // pixels, one step every 10 ms or more, then the window is hidden.
  void DisappearHorizontally();

  // Ends the program after CloseBtnClick; the application replaces it in tests.
  std::function<void()> quitApplication;

 Q_SIGNALS:
  // Slider2Changed set the output level (a drag, a key, the desktop's media controls).
  void volumeChanged();
  // BeginClosing: the program is ending.
  void closingBegun();

 protected:
  void formMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) override;
  void formMouseMove(Qt::KeyboardModifiers mods, int x, int y) override;
  void formMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Drops of a local file (file_drop.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The keys of the transport and the window (keyboard.cpp).
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void createControls(const Skin& skin);
  void connectHandlers();

  class TrayHostAdapter;
  std::unique_ptr<TrayHostAdapter> trayHost_;
  std::unique_ptr<UrlOpener> urlOpener_;
  QStringList arguments_;
};
