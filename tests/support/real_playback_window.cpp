// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/real_playback_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include "app/application.h"
#include "playback/mpv_backend.h"
#include "playback/wave_out.h"
#include "ui/skin.h"
#include "widgets/skin_label.h"

// Drives the player window with its real engine while tests script the dialog and read the errors.
// The raw pointers are taken before their owners move into the services or the application, so
// they are valid only as long as those owners keep the objects.
RealPlaybackWindow::RealPlaybackWindow() {
  auto fakeDialog = std::make_unique<ScriptedFileDialog>();
  dialog = fakeDialog.get();
  auto backend = std::make_unique<MpvBackend>();
  engine = backend.get();
  MainFensterServices services;
  services.mediaBackend = std::move(backend);
  services.waveOut = std::make_unique<EngineWaveOut>(*engine);
  services.fileDialog = std::move(fakeDialog);
  services.urlOpener = std::make_unique<RecordingUrlOpener>();
  auto box = std::make_unique<RecordingErrorBox>();
  errors = box.get();
  Application::instance()->setErrorBox(std::move(box));
  window = std::make_unique<TMainFenster>(Skin::load(), std::move(services));
  window->quitApplication = [] {};
}

RealPlaybackWindow::~RealPlaybackWindow() {
  // The window goes first, while the recording box is still installed; replacing the box then ends
  // the life of what `errors` points to.
  window.reset();
  Application::instance()->setErrorBox(std::make_unique<MessageErrorBox>());
}

void RealPlaybackWindow::run(const std::function<void()>& handler) {
  Application::instance()->runHandler(handler);
}

void RealPlaybackWindow::openViaDialog(const QString& file, int filterIndex) {
  // The answer must be queued before the click that asks for it.
  dialog->answers.push_back(OpenDialogChoice{file, filterIndex});
  run([this] { window->OpenClick(); });
}

qint32 RealPlaybackWindow::shownPosition() {
  // A caption that is not a number reads as 0.
  return window->ByteProg->caption().toInt();
}

std::string RealPlaybackWindow::errorLines() const {
  return errors->messages.join(QLatin1Char('\n')).toStdString();
}

bool runUntil(const std::function<bool()>& done, int boundMs, const std::function<void()>& each) {
  const QDeadlineTimer deadline(boundMs);
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // bound of 0.
  while (!done()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (each) {
      each();
    }
    QThread::msleep(1);
  }
  return true;
}

void runFor(int ms, const std::function<void()>& each) {
  // The condition never holds, so the loop ends only at its deadline and the result means nothing.
  runUntil([] { return false; }, ms, each);
}
