// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/local_file_url.h"

std::optional<QString> localFileOf(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile()) {
    return std::nullopt;
  }
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  QUrl local = url;
  local.setHost(QString());
  const QString fileName = local.toLocalFile();
  // "file:lied.mp3" names no file by itself: only absolute names are taken.
  if (!fileName.startsWith(QLatin1Char('/'))) {
    return std::nullopt;
  }
  return fileName;
}
