// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/application.h"
#include "ui/skin.h"

// Builds a main window on fake services and drives it as a user would. Each fake is handed over to
// the window, or to the application for the error box, while the fixture keeps a plain pointer for
// scripting and checks; such a pointer is good only as long as the new owner keeps the object.
// Mouse helpers go through `sendMouse`, and handlers are called through `run`. `enter` combines
// these steps to bring the window into a given player state.
WindowFixture::WindowFixture(QStringList arguments, bool withWaveOut,
                             std::unique_ptr<FileDialogRunner> fileDialog, bool polished) {
  auto fakeBackend = std::make_unique<FakeMediaBackend>();
  backend = fakeBackend.get();
  // `dialog` is set only here. A test that passes its own runner cannot use `openViaDialog` or
  // `enter`, which both go through that pointer.
  if (!fileDialog) {
    auto fakeDialog = std::make_unique<ScriptedFileDialog>();
    dialog = fakeDialog.get();
    fileDialog = std::move(fakeDialog);
  }
  auto fakeUrls = std::make_unique<RecordingUrlOpener>();
  urls = fakeUrls.get();
  MainFensterServices services;
  services.mediaBackend = std::move(fakeBackend);
  services.fileDialog = std::move(fileDialog);
  services.urlOpener = std::move(fakeUrls);
  if (withWaveOut) {
    auto fakeWave = std::make_unique<FakeWaveOut>();
    fakeWave->outputs = {{}};
    wave = fakeWave.get();
    services.waveOut = std::move(fakeWave);
  }
  services.arguments = std::move(arguments);
  auto box = std::make_unique<RecordingErrorBox>();
  errors = box.get();
  // Installed before the window is built, so errors reported during construction are recorded as
  // well.
  Application::instance()->setErrorBox(std::move(box));
  window = std::make_unique<TMainFenster>(Skin::load(), std::move(services));
  // Qt polishes a window before it first shows it: the labels take their texts' sizes then.
  if (polished) {
    window->ensurePolished();
  }
  window->quitApplication = [] {};
}

WindowFixture::~WindowFixture() {
  // The window goes while the recording box is still installed. After the exchange below, `errors`
  // must not be used.
  window.reset();
  Application::instance()->setErrorBox(std::make_unique<MessageErrorBox>());
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(p), QPointF(target->mapToGlobal(p)), button, buttons, Qt::NoModifier);
  // Delivered directly, not queued: the handlers have run when this returns.
  QCoreApplication::sendEvent(target, &event);
}

const char* nameOf(PlayerState state) {
  switch (state) {
    case PlayerState::Start:
      return "start";
    case PlayerState::Playing:
      return "playing";
    case PlayerState::Paused:
      return "paused";
    case PlayerState::Stopped:
      return "stopped";
  }
  return "?";
}

void WindowFixture::press(QPoint p, Qt::MouseButton button) {
  // `buttons` is the state after the event, so a press includes its own button and a release
  // passes none.
  sendMouse(window.get(), QEvent::MouseButtonPress, p, button, button);
}

void WindowFixture::doubleClick(QPoint p, Qt::MouseButton button) {
  sendMouse(window.get(), QEvent::MouseButtonDblClick, p, button, button);
}

void WindowFixture::move(QPoint p, Qt::MouseButtons buttons) {
  sendMouse(window.get(), QEvent::MouseMove, p, Qt::NoButton, buttons);
}

void WindowFixture::release(QPoint p, Qt::MouseButton button) {
  sendMouse(window.get(), QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

void WindowFixture::click(QWidget* control) {
  // `geometry()` is in the coordinates of the control's parent, not in its own.
  click(control->geometry().center());
}

void WindowFixture::run(const std::function<void()>& handler) {
  Application::instance()->runHandler(handler);
}

void WindowFixture::openViaDialog(const QString& file, int filterIndex) {
  // The answer has to be queued before the click, which asks for it.
  dialog->answers.push_back(OpenDialogChoice{file, filterIndex});
  run([this] { window->OpenClick(); });
}

void WindowFixture::enter(PlayerState state, int filterIndex, qint32 length, qint32 position) {
  if (state != PlayerState::Start) {
    // The length is in place before the file is opened, the position is set afterwards. Playing
    // needs no step beyond opening.
    backend->lengthMs = length;
    openViaDialog(QStringLiteral("/m/lied.wav"), filterIndex);
    backend->positionMs = position;
  }
  if (state == PlayerState::Paused) {
    run([this] { window->PauseClick(); });
  } else if (state == PlayerState::Stopped) {
    run([this] { window->StopClick(); });
  }
  // A failed assertion leaves only this function, so the calling test goes on, with the records
  // below not cleared.
  ASSERT_TRUE(errors->messages.isEmpty()) << nameOf(state);
  // Drops what the setup itself caused, so a test sees only the commands and dialog requests of
  // its own steps.
  backend->commands.clear();
  dialog->requests.clear();
}
