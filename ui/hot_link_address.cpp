// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/hot_link_address.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

// Chooses what a click opens and lists where the README may lie; the list's order decides, as the
// first regular file wins and a folder of that name is passed over.
QString hotLinkAddress(const QString& homepage, const QStringList& readmeCandidates) {
  if (!homepage.isEmpty()) {
    return homepage;
  }
  for (const QString& candidate : readmeCandidates) {
    const QFileInfo readme(candidate);
    if (readme.isFile()) {
      return QUrl::fromLocalFile(readme.absoluteFilePath()).toString();
    }
  }
  return {};
}

QStringList readmeCandidates(const QString& applicationDir, const QString& sourceReadmeFromProgram) {
  // The ".." is resolved in the text alone: /opt/q/bin gives /opt/q/share/doc/quorvi/README.md.
  QStringList candidates{QDir::cleanPath(applicationDir + QStringLiteral("/../share/doc/quorvi/README.md"))};
  if (!sourceReadmeFromProgram.isEmpty() && QDir::isRelativePath(sourceReadmeFromProgram)) {
    candidates << QDir::cleanPath(applicationDir + QLatin1Char('/') + sourceReadmeFromProgram);
  }
  return candidates;
}
