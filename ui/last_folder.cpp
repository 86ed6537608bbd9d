// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/last_folder.h"

#include <QFileInfo>
#include <QSettings>

namespace {

// Reads and writes one folder path in the user's settings; both functions open the same store
// through settings() and share this key.
constexpr const char* kKey = "OpenDialog/LastFolder";

QSettings settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quorvi"),
                   QStringLiteral("quorvi"));
}

}  // namespace

QString lastOpenFolder() {
  const QString folder = settings().value(QLatin1String(kKey)).toString();
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberOpenFolder(const QString& folder) {
  QSettings s = settings();
  // Opening more files from the same folder leaves the stored value untouched.
  if (s.value(QLatin1String(kKey)).toString() != folder) {
    s.setValue(QLatin1String(kKey), folder);
  }
}
