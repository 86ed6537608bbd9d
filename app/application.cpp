// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <cstdio>
#include <exception>

#include "playback/media_device_error.h"

// Funnels exceptions from event delivery and directly run handlers into one reporter. notify() and
// runHandler() catch everything and call reportCurrentException() while still inside the catch
// block, which it needs to sort the error by type. The message reaches standard error first, then
// the error box.
Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), errorBox_(std::make_unique<MessageErrorBox>()) {
  setApplicationName(QStringLiteral("Quorvi"));
  setApplicationDisplayName(QStringLiteral("Quorvi"));
  setApplicationVersion(QStringLiteral(QUORVI_VERSION));
}

Application* Application::instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::setErrorBox(std::unique_ptr<ErrorBox> box) {
  errorBox_ = std::move(box);
}

void Application::setFileOfDeviceErrors(std::function<QString()> file) {
  fileOfDeviceErrors_ = std::move(file);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportCurrentException();
    // Tells Qt the event was dealt with, though the receiver may have stopped partway.
    return true;
  }
}

void Application::runHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    reportCurrentException();
  }
}

void Application::reportCurrentException() {
  QString message;
  QString file;
  try {
    // Rethrows the exception the caller is handling; with none active, this would end in
    // std::terminate.
    throw;
  } catch (const MediaDeviceError& e) {
    message = e.message();
    if (fileOfDeviceErrors_) {
      file = fileOfDeviceErrors_();
    }
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("Unbekannter Fehler");
  }
  // The terminal (and the journal of a desktop start) learns of every box, with the file.
  const QByteArray line = errorLine(file, message) + '\n';
  // Written and flushed first because the message box holds show() until it is closed.
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
  errorBox_->show(message);
}
