// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the main window: taken only when the first address is a local file, opened
// as OpenClick opens the same file confirmed under the filter that lists its extension.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "tests/support/window_fixture.h"
#include "ui/display_panel.h"
#include "ui/player_control.h"
#include "widgets/picture_image.h"
#include "widgets/starfield.h"

namespace {

constexpr QPoint kOverTheBackground(200, 90);

std::unique_ptr<QMimeData> dragOf(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// The window's answer to a drag entering `target` (the window or one of its controls) with
// `data`, and, when it takes the drag, to the drop that follows (Qt hands a drop to the widget
// that took the drag, which the drag source sees). The drop's deferred open has run when this
// returns. `dropped` is what the drop carries, `data` unless the test changes it.
struct DropAnswer {
  bool enterAccepted;
  bool dropAccepted;
};

DropAnswer dragAndDrop(QWidget* target, const QMimeData& data, QPoint at = kOverTheBackground,
                       const QMimeData* dropped = nullptr) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) {
    return {false, false};
  }
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, dropped != nullptr ? dropped : &data,
                  Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  QCoreApplication::sendPostedEvents();
  return {true, drop.isAccepted()};
}

// What an open leaves behind, to compare a drop with the dialog.
struct Opened {
  QStringList commands;
  QString fileName;
  int filterIndex;
  bool sternActive, sternShown, logoShown;
  VideoSurface* display;
  bool timer, playOnShown;
};

Opened openedOf(WindowFixture& f) {
  TMainFenster& w = f.w();
  return {f.backend->commands, w.OpenDlg.fileName(), w.OpenDlg.filterIndex(),
          w.Stern->active(),   shown(w.Stern),       shown(w.Tamblo),
          w.Player.display(),  w.Timer->isActive(),  shown(w.Play_on)};
}

void expectSameOpen(WindowFixture& dropped, WindowFixture& chosen, const std::string& where) {
  const Opened a = openedOf(dropped);
  const Opened b = openedOf(chosen);
  EXPECT_EQ(a.commands, b.commands) << where;
  EXPECT_EQ(a.fileName, b.fileName) << where;
  EXPECT_EQ(a.filterIndex, b.filterIndex) << where;
  EXPECT_EQ(a.sternActive, b.sternActive) << where;
  EXPECT_EQ(a.sternShown, b.sternShown) << where;
  EXPECT_EQ(a.logoShown, b.logoShown) << where;
  EXPECT_EQ(a.display == dropped.w().Display, b.display == chosen.w().Display) << where;
  EXPECT_EQ(a.timer, b.timer) << where;
  EXPECT_EQ(a.playOnShown, b.playOnShown) << where;
}

}  // namespace

// A drop opens exactly as OpenClick opens the same file confirmed under the filter listing its
// extension: the audio filter and audio mode (starfield, time format 1), the video filter and
// video mode (picture in the panel, time format 0), audio for an extension in neither. The
// filter in force before the drop does not matter.
TEST(FileDrop, OpensTheFileAsTheDialogWithTheFilterOfItsExtension) {
  struct Case {
    const char* file;
    int filterBefore;
    bool withVideo;
    int filterIndex;
  };
  const Case cases[] = {
      {"/m/lied.mp3", 2, false, 1},    {"/m/LIED.WAV", 2, false, 1},     {"/m/film.mpg", 1, true, 2},
      {"/m/Film.AVI", 1, true, 2},     {"/m/liste.m3u", 1, false, 2},    {"/m/klang.ogg", 2, false, 1},
      {"/m/ohne Endung", 2, false, 1}, {"/m/mit video.mkv", 2, true, 1},
  };
  for (const Case& c : cases) {
    const QString file = QString::fromUtf8(c.file);
    WindowFixture dropped;
    dropped.backend->lengthMs = 60000;
    dropped.backend->withVideo = c.withVideo;
    dropped.w().OpenDlg.setFilterIndex(c.filterBefore);
    const DropAnswer answer = dragAndDrop(&dropped.w(), *dragOf({QUrl::fromLocalFile(file)}));
    EXPECT_TRUE(answer.enterAccepted) << c.file;
    EXPECT_TRUE(answer.dropAccepted) << c.file;
    EXPECT_TRUE(dropped.errors->messages.isEmpty()) << c.file;
    EXPECT_EQ(dropped.w().OpenDlg.filterIndex(), c.filterIndex) << c.file;
    EXPECT_EQ(dropped.backend->commands.value(0), QStringLiteral("open ") + file) << c.file;

    WindowFixture chosen;
    chosen.backend->lengthMs = 60000;
    chosen.backend->withVideo = c.withVideo;
    chosen.openViaDialog(file, c.filterIndex);
    expectSameOpen(dropped, chosen, c.file);
    // The dialog opens on the dropped file and its filter next time, as after a confirmed one.
    dropped.run([&] { dropped.w().OpenClick(); });
    ASSERT_EQ(dropped.dialog->requests.size(), 1u) << c.file;
    EXPECT_EQ(dropped.dialog->requests[0].fileName, file) << c.file;
    EXPECT_EQ(dropped.dialog->requests[0].filterIndex, c.filterIndex) << c.file;
  }
}

// What is not a local file is refused at once, so the drag source sees no place to drop; of
// several addresses the first counts. Nothing opens and nothing changes.
TEST(FileDrop, TakesOnlyALocalFileFirstInTheDrag) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  struct Case {
    const char* what;
    QList<QUrl> urls;
    bool taken;
    QString opened;
  };
  const Case cases[] = {
      {"several files: the first",
       {QUrl::fromLocalFile("/m/erstes.mp3"), QUrl::fromLocalFile("/m/zweites.avi")},
       true,
       "/m/erstes.mp3"},
      {"a web address", {QUrl("http://example.org/lied.mp3")}, false, {}},
      {"a secure web address", {QUrl("https://example.org/film.avi")}, false, {}},
      {"a web address before a local file",
       {QUrl("http://example.org/lied.mp3"), QUrl::fromLocalFile("/m/lied.mp3")},
       false,
       {}},
      {"a folder", {QUrl::fromLocalFile(folder.path())}, false, {}},
      {"no address", {}, false, {}},
      {"a file on this machine by its host's name",
       {QUrl("file://localhost/m/lied.mp3")},
       true,
       "/m/lied.mp3"},
      // The rule OpenUri follows: a host other than this machine's own name is a share elsewhere.
      {"a file address with a host", {QUrl("file://server/m/lied.mp3")}, false, {}},
      {"a file address with a loopback host", {QUrl("file://127.0.0.1/m/lied.mp3")}, false, {}},
  };
  for (const Case& c : cases) {
    // A file plays when the drag comes; what is refused leaves it playing.
    WindowFixture f;
    f.backend->lengthMs = 60000;
    const QString playing = QStringLiteral("/m/vorher.mp3");
    f.openViaDialog(playing);
    f.backend->commands.clear();
    const DropAnswer answer = dragAndDrop(&f.w(), *dragOf(c.urls));
    EXPECT_EQ(answer.enterAccepted, c.taken) << c.what;
    EXPECT_EQ(answer.dropAccepted, c.taken) << c.what;
    const QStringList wanted =
        c.taken ? QStringList{QStringLiteral("close"), QStringLiteral("open ") + c.opened} : QStringList{};
    EXPECT_EQ(f.backend->commands.mid(0, 2), wanted) << c.what;
    EXPECT_EQ(f.w().Player.fileName(), c.taken ? c.opened : playing) << c.what;
    EXPECT_EQ(f.w().OpenDlg.fileName(), c.taken ? c.opened : playing) << c.what;
    EXPECT_TRUE(f.w().Timer->isActive()) << c.what;
    EXPECT_TRUE(f.errors->messages.isEmpty()) << c.what;
  }
  // Text alone (a dragged selection) is no file either.
  WindowFixture f;
  QMimeData text;
  text.setText(QStringLiteral("/m/lied.mp3"));
  EXPECT_FALSE(dragAndDrop(&f.w(), text).enterAccepted);
  EXPECT_TRUE(f.backend->commands.isEmpty());
}

// A drag over a control with a window of its own (the video panel) reaches the window, and
// so does its drop; a file the device refuses is reported once, as from the dialog, after the
// drop was answered.
TEST(FileDrop, WorksOverThePanelAndReportsAFailedOpen) {
  WindowFixture f;
  f.backend->openResult = 7;
  DisplayPanel* panel = f.w().Display;
  const DropAnswer answer =
      dragAndDrop(panel, *dragOf({QUrl::fromLocalFile("/m/kaputt.mp3")}), panel->rect().center());
  EXPECT_TRUE(answer.enterAccepted);
  EXPECT_TRUE(answer.dropAccepted);
  EXPECT_EQ(f.errors->messages, QStringList{FakeMediaBackend::textFor(7)});
  EXPECT_EQ(f.backend->commands, QStringList{QStringLiteral("open /m/kaputt.mp3")});
  EXPECT_FALSE(f.w().Timer->isActive());
  EXPECT_TRUE(shown(f.w().Play));
}

// The drop checks what it carries itself: a drag taken for a local file whose drop brings a web
// address opens nothing.
TEST(FileDrop, TheDropItselfRefusesAWebAddress) {
  WindowFixture f;
  const auto local = dragOf({QUrl::fromLocalFile("/m/lied.mp3")});
  const auto web = dragOf({QUrl("http://example.org/lied.mp3")});
  const DropAnswer answer = dragAndDrop(&f.w(), *local, kOverTheBackground, web.get());
  EXPECT_TRUE(answer.enterAccepted);
  EXPECT_FALSE(answer.dropAccepted);
  EXPECT_TRUE(f.backend->commands.isEmpty());
  EXPECT_TRUE(f.w().Player.fileName().isEmpty());
}
