// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_box.h"

#include <QApplication>
#include <QMessageBox>

#include "playback/file_name.h"

// Words an error once for both the box and standard error, so the two carry the same sentence.
QString errorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back().unicode() > u'.') {
    return message + QLatin1Char('.');
  }
  return message;
}

QByteArray errorLine(const QString& file, const QString& message) {
  QByteArray line = "quorvi: ";
  if (!file.isEmpty()) {
    line += fileNameBytes(file) + ": ";
  }
  // One line per box, whatever the text holds.
  QString text = errorBoxText(message);
  // Done after the period is added: "A\nB" becomes "A B.".
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return line + text.toUtf8();
}

void MessageErrorBox::show(const QString& message) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), errorBoxText(message),
                  QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  // exec() runs a nested event loop, so timers and other events are still delivered before show()
  // returns.
  box.exec();
}
