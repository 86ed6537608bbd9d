// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "tests/support/media_files.h"
#include "tests/support/window_fixture.h"
#include "ui/display_panel.h"
#include "ui/open_dialog.h"
#include "ui/player_control.h"
#include "widgets/starfield.h"

namespace {

constexpr int kPollIntervalMs = 10;
// How long a test waits for a dialog to come up and to go away again; past it the test fails.
constexpr int kDialogWaitMs = 10000;
// Modal widgets the give-up path closes at most (the file dialog and a message box over it).
constexpr int kMaxModalWidgets = 4;

// The program's own filter: its descriptions hold parentheses of their own, before the patterns.
QString programFilter() {
  WindowFixture f;
  return f.w().OpenDlg.filter;
}

// Qt's widget dialog, whatever platform theme the environment names, so the test can act on its
// controls; and the state that Qt's file dialogs remember between runs kept in a temporary
// directory instead of the user's configuration.
class WidgetDialogSandbox {
 public:
  WidgetDialogSandbox() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
  }
  ~WidgetDialogSandbox() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, hadAttribute_);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }
  WidgetDialogSandbox(const WidgetDialogSandbox&) = delete;
  WidgetDialogSandbox& operator=(const WidgetDialogSandbox&) = delete;

 private:
  bool hadAttribute_ = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
  QTemporaryDir settingsDir_;
};

// What the user does in the dialog: choose the filter in combo-box row `filterRow`, then open
// `file`, or press Cancel when `confirm` is false.
struct UserAction {
  int filterRow;
  QString file;
  bool confirm;
};

// What the dialog showed when it came up.
struct DialogView {
  int filterRow = -1;
  QString fileNameText;
  QString directory;
};

// The path with symbolic links resolved, as text that failure messages print.
std::string canonical(const QString& path) {
  return QFileInfo(path).canonicalFilePath().toStdString();
}

template <class T>
T* dialogPart(QFileDialog& dialog, const char* name) {
  T* part = dialog.findChild<T*>(QString::fromLatin1(name));
  if (part == nullptr) {
    ADD_FAILURE() << "the file dialog has no " << name << " (not Qt's widget dialog?)";
  }
  return part;
}

void sendKey(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &release);
}

// Types ASCII text key by key (Qt's key codes of ASCII characters are their upper-case codes).
void typeText(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    sendKey(target, c.toUpper().unicode(), QString(c));
  }
}

// The user at a file dialog, one step per poll of its modal loop, each step acting as far as
// what the dialog shows at that moment lets a user act: note what the dialog shows; go to the
// file's folder (type its path, Return) unless the dialog is there; choose the filter with the
// arrow keys; wait until the dialog lists the file; type its name and press Open (or only
// choose the filter and press Cancel).
class DialogUser {
 public:
  explicit DialogUser(UserAction action) : action_(std::move(action)) {}

  bool cameUp() const { return cameUp_; }
  bool finished() const { return finished_; }
  const DialogView& view() const { return view_; }

  void step() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (finished_ || dialog == nullptr || !dialog->isVisible()) {
      return;
    }
    // A user acts once the dialog is the active window and so has the keyboard focus; the
    // offscreen platform has no window manager that activates it.
    if (!dialog->isActiveWindow()) {
      dialog->activateWindow();
      return;
    }
    auto* filters = dialogPart<QComboBox>(*dialog, "fileTypeCombo");
    auto* fileName = dialogPart<QLineEdit>(*dialog, "fileNameEdit");
    auto* buttons = dialogPart<QDialogButtonBox>(*dialog, "buttonBox");
    if (filters == nullptr || fileName == nullptr || buttons == nullptr) {
      giveUp(*dialog);
      return;
    }
    if (!cameUp_) {
      cameUp_ = true;
      view_ = {filters->currentIndex(), fileName->text(), dialog->directory().absolutePath()};
    }
    // The user clicks into the file-name box before typing. Without the focus there the dialog
    // treats typed text differently: it keeps every earlier completion selected and rewrites
    // the box from the selection.
    fileName->setFocus(Qt::MouseFocusReason);
    if (!fileName->hasFocus()) {
      ADD_FAILURE() << "the file-name box did not take the keyboard focus";
      giveUp(*dialog);
      return;
    }
    const QFileInfo file(action_.file);
    if (action_.confirm && dialog->directory() != QDir(file.absolutePath())) {
      if (wentToFolder_) {
        ADD_FAILURE() << "the path and Return did not take the dialog to "
                      << file.absolutePath().toStdString();
        giveUp(*dialog);
        return;
      }
      wentToFolder_ = true;
      fileName->selectAll();
      typeText(fileName, file.absolutePath());
      sendKey(fileName, Qt::Key_Return, QStringLiteral("\r"));
      return;
    }

    const int steps = action_.filterRow - filters->currentIndex();
    for (int i = 0; i < std::abs(steps); ++i) {
      sendKey(filters, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }
    EXPECT_EQ(filters->currentIndex(), action_.filterRow) << "the arrow keys did not choose the filter";
    if (action_.confirm) {
      // The dialog reads folders and applies a new filter in the background; the user waits
      // until it lists the file. (It lists only files of the chosen filter, and its Open button
      // takes only listed files.)
      const auto* listing = dialog->findChild<QFileSystemModel*>();
      if (listing == nullptr || !listing->index(file.absoluteFilePath()).isValid()) {
        return;
      }
      fileName->selectAll();
      typeText(fileName, file.fileName());
    }
    QPushButton* button =
        buttons->button(action_.confirm ? QDialogButtonBox::Open : QDialogButtonBox::Cancel);
    if (button == nullptr || !button->isEnabled()) {
      ADD_FAILURE() << "no enabled " << (action_.confirm ? "Open" : "Cancel") << " button";
      giveUp(*dialog);
      return;
    }
    finished_ = true;
    button->click();
  }

 private:
  void giveUp(QFileDialog& dialog) {
    finished_ = true;
    dialog.reject();
  }

  UserAction action_;
  DialogView view_;
  bool cameUp_ = false;
  bool wentToFolder_ = false;
  bool finished_ = false;
};

// Plays `action` at the file dialog that `showDialog` brings up, from a timer inside the
// dialog's modal loop. If the dialog has not come up and gone again after kDialogWaitMs, the
// test fails and the modal widgets are closed, so the modal loop ends and the test goes on.
// Returns what the dialog showed when it came up.
DialogView atTheDialog(const UserAction& action, const std::function<void()>& showDialog) {
  DialogUser user(action);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] { user.step(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
    poll.stop();
    ADD_FAILURE() << (!user.cameUp()    ? "no file dialog came up"
                      : user.finished() ? "the file dialog stayed open after the user's action"
                                        : "the file dialog never let the user act");
    for (int i = 0; i < kMaxModalWidgets && QApplication::activeModalWidget() != nullptr; ++i) {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    }
  });
  poll.start(kPollIntervalMs);
  watchdog.start(kDialogWaitMs);
  showDialog();
  EXPECT_TRUE(user.finished()) << "the user did not get to act on the file dialog";
  return user.view();
}

}  // namespace

TEST(OpenDialogFilterIndexOf, FindsTheEntryInEveryFormOfAnswer) {
  const QStringList filters = OpenDialog::nameFilters(programFilter());
  ASSERT_EQ(filters.size(), 2);
  struct Case {
    const char* form;
    QString answer;
    std::optional<int> index;
  };
  const QString video = QStringLiteral("Video (AVI/IVF/M1V/M3U/MMM/MOV/MP2/MP2V/MPV2/MPA/MPE/MPEG/MPG/WMV)");
  const Case cases[] = {
      {"full string, audio", filters[0], 1},
      {"full string, video", filters[1], 2},
      {"description alone (Qt's dialog hiding the patterns)", video, 2},
      {"description alone, audio", QStringLiteral("Audio (ASF/AU/MIDI/MP3/RMI/SND/WAV/WMA)"), 1},
      {"description with a trailing blank (cut before the patterns)", video + QLatin1Char(' '), 2},
      {"description with other blanks",
       QStringLiteral("  Video (AVI/IVF/M1V/M3U/MMM/MOV/MP2/MP2V/MPV2/MPA/MPE/MPEG/MPG/WMV) "), 2},
      {"description in another case", video.toUpper(), 2},
      {"full string with other blanks",
       QStringLiteral("  ") + QString(filters[1]).replace(QLatin1Char(' '), QStringLiteral("  ")), 2},
      {"patterns alone, lower case",
       QStringLiteral(
           "*.avi *.ivf *.m1v *.m3u *.mmm *.mov *.mp2 *.mp2v *.mpv2 *.mpa *.mpe *.mpeg *.mpg *.wmv"),
       2},
      {"patterns alone, upper case, semicolons, other order",
       QStringLiteral("*.WMA;*.ASF;*.AU;*.MID;*.MIDI;*.MP3;*.RMI;*.SND;*.WAV"), 1},
      {"description with the patterns in one case only",
       video +
           QStringLiteral(
               " (*.avi *.ivf *.m1v *.m3u *.mmm *.mov *.mp2 *.mp2v *.mpv2 *.mpa *.mpe *.mpeg *.mpg *.wmv)"),
       2},
      {"description with the patterns as case-insensitive globs",
       video + QStringLiteral(" (*.[aA][vV][iI] *.[mM][pP][gG])"), 2},
      {"a few of the patterns only", QStringLiteral("*.avi *.mpg"), std::nullopt},
      {"another filter", QStringLiteral("All files (*)"), std::nullopt},
      {"empty", QString(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenDialog::filterIndexOf(filters, c.answer), c.index)
        << c.form << ": " << c.answer.toStdString();
  }
}

// The filter a file name belongs to, by its extension in any case; a name that no pattern
// matches (no extension, an extension only ending in a listed one, a listed one inside the name)
// belongs to none.
TEST(OpenDialogFilterIndexOfFile, FindsTheFilterThatListsTheExtension) {
  const QString filter = programFilter();
  struct Case {
    const char* file;
    std::optional<int> index;
  };
  const Case cases[] = {
      {"/m/lied.mp3", 1},
      {"/m/LIED.MP3", 1},
      {"/m/Lied.Mid", 1},
      {"/m/lied.midi", 1},
      {"/m/film.avi", 2},
      {"/m/FILM.MPEG", 2},
      {"/m/liste.m3u", 2},
      {"/m/clip.mp2v", 2},
      {"/m/lied.ogg", std::nullopt},
      {"/m/lied", std::nullopt},
      {"/m/lied.xmp3", std::nullopt},
      {"/m/lied.mp3.txt", std::nullopt},
      {"/m/mp3", std::nullopt},
      {"/m.mp3/lied", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenDialog::filterIndexOfFile(filter, QString::fromUtf8(c.file)), c.index) << c.file;
  }
}

// Qt's real dialog, driven through its controls as a user would, one session after another: the
// dialog opens on the filter last confirmed with the file last confirmed filled in; a confirmed
// dialog takes the filter selected at that moment; a cancelled one changes nothing, even after
// the user changed the filter in it.
TEST(OpenDialogWithTheRealDialog, FilterIndexFollowsTheFilterTheUserConfirms) {
  WidgetDialogSandbox sandbox;
  QTemporaryDir media;
  ASSERT_TRUE(media.isValid());
  // The dialog only needs existing files with these names; nothing reads them.
  const QString video = writeEmptyFile(media.path(), QStringLiteral("clip.avi"));
  const QString audio = writeEmptyFile(media.path(), QStringLiteral("song.mp3"));
  OpenDialog dlg(std::make_unique<QtFileDialogRunner>());
  dlg.filter = programFilter();

  struct Session {
    const char* what;
    UserAction user;
    int shownFilterRow;
    QString shownFileName;
    bool confirmed;
    int filterIndex;
    QString fileName;
  };
  const Session sessions[] = {
      {"video filter, video file", {1, video, true}, 0, QString(), true, 2, video},
      {"back to the audio filter", {0, audio, true}, 1, QStringLiteral("clip.avi"), true, 1, audio},
      {"video filter chosen, then cancelled",
       {1, QString(), false},
       0,
       QStringLiteral("song.mp3"),
       false,
       1,
       audio},
      {"video filter again", {1, video, true}, 0, QStringLiteral("song.mp3"), true, 2, video},
      {"audio filter chosen, then cancelled",
       {0, QString(), false},
       1,
       QStringLiteral("clip.avi"),
       false,
       2,
       video},
      {"video filter kept", {1, video, true}, 1, QStringLiteral("clip.avi"), true, 2, video},
  };
  bool first = true;
  for (const Session& s : sessions) {
    bool confirmed = false;
    const DialogView view = atTheDialog(s.user, [&] { confirmed = dlg.execute(); });
    EXPECT_EQ(view.filterRow, s.shownFilterRow) << s.what;
    EXPECT_EQ(view.fileNameText.toStdString(), s.shownFileName.toStdString()) << s.what;
    if (!first) {
      EXPECT_EQ(canonical(view.directory), canonical(media.path())) << s.what;
    }
    EXPECT_EQ(confirmed, s.confirmed) << s.what;
    EXPECT_EQ(dlg.filterIndex(), s.filterIndex) << s.what;
    EXPECT_EQ(canonical(dlg.fileName()), canonical(s.fileName)) << s.what;
    first = false;
  }
}

// The window with the real dialog and a scripted media backend: the filter confirmed in the
// dialog decides the mode of the open sequence.
TEST(OpenClickWithTheRealDialog, TheVideoFilterOpensInVideoModeAndCancellingChangesNothing) {
  WidgetDialogSandbox sandbox;
  QTemporaryDir media;
  ASSERT_TRUE(media.isValid());
  const QString video = writeEmptyFile(media.path(), QStringLiteral("clip.avi"));
  WindowFixture f({}, true, std::make_unique<QtFileDialogRunner>());
  f.backend->withVideo = true;
  f.backend->lengthMs = 5000;
  TMainFenster& w = f.w();
  const auto inVideoMode = [&](const char* when) {
    EXPECT_EQ(w.OpenDlg.filterIndex(), 2) << when;
    EXPECT_EQ(canonical(w.Player.fileName()), canonical(video)) << when;
    EXPECT_FALSE(w.Stern->active()) << when;
    EXPECT_FALSE(shown(w.Stern)) << when;
    EXPECT_EQ(w.Player.display(), static_cast<VideoSurface*>(w.Display)) << when;
    EXPECT_TRUE(w.Timer->isActive()) << when;
  };

  atTheDialog({1, video, true}, [&] { f.run([&] { w.OpenClick(); }); });
  EXPECT_TRUE(f.errors->messages.isEmpty());
  EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("rect 0,0,160,120")))
      << f.backend->commands.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(f.backend->commands.contains(QStringLiteral("timeformat 0")))
      << f.backend->commands.join(QStringLiteral(", ")).toStdString();
  inVideoMode("after the video filter was confirmed");

  f.backend->commands.clear();
  atTheDialog({0, QString(), false}, [&] { f.run([&] { w.OpenClick(); }); });
  EXPECT_TRUE(f.errors->messages.isEmpty());
  EXPECT_TRUE(f.backend->commands.isEmpty()) << f.backend->commands.join(QStringLiteral(", ")).toStdString();
  inVideoMode("after a cancelled dialog with the audio filter chosen in it");
}

// The window is the active window again once the dialog is gone, whether the user confirmed or
// cancelled, so its hints and keys work without another click first.
TEST(OpenClickWithTheRealDialog, TheWindowIsActiveAgainAfterTheDialog) {
  WidgetDialogSandbox sandbox;
  QTemporaryDir media;
  ASSERT_TRUE(media.isValid());
  const QString song = writeEmptyFile(media.path(), QStringLiteral("song.mp3"));
  WindowFixture f({}, true, std::make_unique<QtFileDialogRunner>());
  TMainFenster& w = f.w();
  w.show();
  w.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &w);

  const struct {
    const char* what;
    UserAction user;
  } cases[] = {
      {"confirmed", {0, song, true}},
      {"cancelled", {0, QString(), false}},
  };
  for (const auto& c : cases) {
    atTheDialog(c.user, [&] { f.run([&] { w.OpenClick(); }); });
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w) << c.what;
  }
  EXPECT_TRUE(f.errors->messages.isEmpty());
}

// The dialog starts in the folder of the file opened last, however it was opened, and after a
// restart (a new window, the settings kept) in the folder used last; the file confirmed in the
// dialog is filled in only where it lies in that folder. The real dialog shows that folder.
TEST(OpenDialogStartFolder, TheFolderOfTheFileOpenedLastHoweverOpenedAndAfterARestart) {
  WidgetDialogSandbox sandbox;
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const auto folder = [&](const char* name) {
    const QString path = root.filePath(QLatin1String(name));
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
  };
  const QString byCommandLine = folder("kommandozeile");
  const QString byDialog = folder("dialog");
  const QString byDrop = folder("abgelegt");
  const QString byForwardedStart = folder("übergeben");
  const QString song = QStringLiteral("/lied.mp3");
  const auto startFolder = [](WindowFixture& f) {
    f.dialog->requests.clear();
    f.run([&] { f.w().OpenClick(); });
    EXPECT_EQ(f.dialog->requests.size(), 1u);
    return f.dialog->requests.empty() ? QString() : f.dialog->requests.back().directory;
  };
  {
    WindowFixture f({byCommandLine + song});
    EXPECT_EQ(startFolder(f), QString()) << "no folder kept yet: the dialog's own choice";
    f.run([&] { f.w().FormCreate(); });
    EXPECT_EQ(startFolder(f), byCommandLine);

    f.openViaDialog(byDialog + song);
    EXPECT_EQ(startFolder(f), byDialog);
    EXPECT_EQ(f.dialog->requests.back().fileName, byDialog + song);

    f.run([&] { f.w().OpenDroppedFile(byDrop + song); });
    EXPECT_EQ(startFolder(f), byDrop);

    // A second start's forwarded file and the desktop's open run the command line's open.
    f.run([&] { f.w().OpenSequence(byForwardedStart + song, [] {}); });
    EXPECT_EQ(startFolder(f), byForwardedStart);

    // A name in a folder that does not exist leaves the folder as it was.
    f.backend->openResult = 102;
    f.run([&] { f.w().OpenSequence(root.filePath(QStringLiteral("fehlt/x.mp3")), [] {}); });
    EXPECT_EQ(startFolder(f), byForwardedStart);
  }
  {
    WindowFixture restarted;
    EXPECT_EQ(startFolder(restarted), byForwardedStart);
  }
  // A folder that has gone since is not offered.
  ASSERT_TRUE(QDir(byForwardedStart).removeRecursively());
  {
    WindowFixture restarted;
    EXPECT_EQ(startFolder(restarted), QString());
    restarted.openViaDialog(byDrop + song);
  }

  // Qt's dialog itself, in a window started afresh: it shows the folder kept; then the folder
  // of a file opened otherwise, with the file confirmed in it filled in only where it lies.
  const QString clip = writeEmptyFile(byDrop, QStringLiteral("clip.avi"));
  WindowFixture f({}, true, std::make_unique<QtFileDialogRunner>());
  const auto openClick = [&] { f.run([&] { f.w().OpenClick(); }); };
  DialogView view = atTheDialog({1, clip, true}, openClick);
  EXPECT_EQ(canonical(view.directory), canonical(byDrop));
  EXPECT_EQ(view.fileNameText, QString());
  view = atTheDialog({1, clip, true}, openClick);
  EXPECT_EQ(canonical(view.directory), canonical(byDrop));
  EXPECT_EQ(view.fileNameText, QStringLiteral("clip.avi"));
  f.run([&] { f.w().OpenSequence(byDialog + song, [] {}); });
  view = atTheDialog({1, clip, true}, openClick);
  EXPECT_EQ(canonical(view.directory), canonical(byDialog));
  EXPECT_EQ(view.fileNameText, QString());
}
