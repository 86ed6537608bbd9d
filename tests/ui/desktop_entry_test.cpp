// SPDX-License-Identifier: GPL-3.0-or-later
// The file types the desktop offers Quorvi for ("Open with", the default-application choice)
// are exactly the types of the open dialog's patterns: a pattern added to the dialog without
// its type in the table below, or a type that the MIME database does not give that pattern,
// fails here.
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/support/window_fixture.h"

namespace {

using TypeSet = std::set<std::string>;

// Every pattern of the dialog's filters and the types the shared MIME database (with Quorvi's
// own package) gives a file of that name. Where two types share a pattern both are listed: the
// desktop decides between them by content, and Quorvi plays either.
const std::map<std::string, TypeSet>& typesOfPatterns() {
  static const std::map<std::string, TypeSet> table{
      {"*.asf", {"application/vnd.ms-asf"}},
      {"*.au", {"audio/basic"}},
      {"*.mid", {"audio/midi"}},
      {"*.midi", {"audio/midi"}},
      {"*.mp3", {"audio/mpeg"}},
      {"*.rmi", {"audio/midi"}},
      {"*.snd", {"audio/basic"}},
      {"*.wav", {"audio/x-wav"}},
      {"*.wma", {"audio/x-ms-wma"}},
      {"*.avi", {"video/x-msvideo"}},
      {"*.ivf", {"video/x-ivf"}},
      {"*.m1v", {"video/mpeg"}},
      {"*.m3u", {"audio/x-mpegurl", "application/vnd.apple.mpegurl"}},
      {"*.mmm", {"video/x-mmm"}},
      {"*.mov", {"video/quicktime"}},
      {"*.mp2", {"audio/mp2", "video/mpeg"}},
      {"*.mp2v", {"video/mpeg"}},
      {"*.mpv2", {"video/mpeg"}},
      {"*.mpa", {"audio/mpeg"}},
      {"*.mpe", {"video/mpeg"}},
      {"*.mpeg", {"video/mpeg"}},
      {"*.mpg", {"video/mpeg"}},
      {"*.wmv", {"video/x-ms-wmv"}},
  };
  return table;
}

// The patterns of the window's own filter string ("Description|*.a;*.b|Description|*.c").
std::set<std::string> dialogPatterns() {
  WindowFixture f;
  const QStringList parts = f.w().OpenDlg.filter.split(QLatin1Char('|'));
  std::set<std::string> patterns;
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      patterns.insert(pattern.toLower().toStdString());
    }
  }
  return patterns;
}

TypeSet typesOf(const std::set<std::string>& patterns) {
  TypeSet types;
  for (const std::string& pattern : patterns) {
    const auto row = typesOfPatterns().find(pattern);
    if (row != typesOfPatterns().end()) {
      types.insert(row->second.begin(), row->second.end());
    }
  }
  return types;
}

TypeSet splitList(const QString& list) {
  TypeSet types;
  for (const QString& type : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    types.insert(type.trimmed().toStdString());
  }
  return types;
}

// The value of `key` in the [Desktop Entry] group; desktop files are not INI files (a list
// ends in ';'), so they are read line by line.
QString desktopEntryValue(const QString& path, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return {};
  }
  const QString prefix = key + QLatin1Char('=');
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(prefix)) {
      return line.mid(prefix.size());
    }
  }
  return {};
}

// The text of every element named `element` in an XML file.
QStringList elementTexts(const QString& path, const QString& element) {
  QFile file(path);
  QStringList texts;
  if (!file.open(QIODevice::ReadOnly)) {
    return texts;
  }
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == element) {
      texts << xml.readElementText();
    }
  }
  return texts;
}

// Adds to `globs` every pattern → type pair of a shared-mime-info package file.
void readGlobs(const QString& path, std::map<std::string, TypeSet>& globs) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader xml(&file);
  QString type;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) {
      continue;
    }
    if (xml.name() == QLatin1String("mime-type")) {
      type = xml.attributes().value(QLatin1String("type")).toString();
    } else if (xml.name() == QLatin1String("glob")) {
      const QString pattern = xml.attributes().value(QLatin1String("pattern")).toString().toLower();
      globs[pattern.toStdString()].insert(type.toStdString());
    }
  }
  ASSERT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
}

}  // namespace

TEST(DesktopEntry, EveryPatternOfTheOpenDialogHasItsTypes) {
  const std::set<std::string> patterns = dialogPatterns();
  ASSERT_FALSE(patterns.empty());
  for (const std::string& pattern : patterns) {
    EXPECT_TRUE(typesOfPatterns().contains(pattern)) << pattern << " has no type in the table";
  }
  for (const auto& [pattern, types] : typesOfPatterns()) {
    EXPECT_TRUE(patterns.contains(pattern)) << pattern << " is not a pattern of the dialog";
  }
}

// The table is what the desktop really does: the system's MIME database plus the package
// Quorvi installs give each pattern exactly these types.
TEST(DesktopEntry, TheMimeDatabaseGivesEveryPatternTheTypesOfTheTable) {
  std::map<std::string, TypeSet> globs;
  readGlobs(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"), globs);
  readGlobs(QStringLiteral(QUORVI_MIME_PACKAGE), globs);
  for (const auto& [pattern, types] : typesOfPatterns()) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(globs[pattern], types);
  }
}

TEST(DesktopEntry, DesktopFileAndAppStreamDataListExactlyTheDialogsTypes) {
  const TypeSet wanted = typesOf(dialogPatterns());
  ASSERT_FALSE(wanted.empty());
  const QString mimeTypes =
      desktopEntryValue(QStringLiteral(QUORVI_DESKTOP_FILE), QStringLiteral("MimeType"));
  EXPECT_TRUE(mimeTypes.endsWith(QLatin1Char(';'))) << "a desktop-file list ends in ';'";
  EXPECT_EQ(splitList(mimeTypes), wanted);

  const QStringList mediatypes =
      elementTexts(QStringLiteral(QUORVI_METAINFO_FILE), QStringLiteral("mediatype"));
  EXPECT_EQ(mediatypes.size(), static_cast<qsizetype>(wanted.size())) << "no type twice";
  EXPECT_EQ(splitList(mediatypes.join(QLatin1Char(';'))), wanted);
}
