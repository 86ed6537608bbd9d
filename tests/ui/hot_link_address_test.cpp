// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "ui/hot_link_address.h"

namespace {

// Builds a throwaway install prefix and source tree on disk and checks which address
// hotLinkAddress picks from a homepage and the paths readmeCandidates derives from the program's
// folder. One temporary root serves the whole table, so each row sets up its own files before
// asking. The helper creates missing parent folders first, since opening a file for writing does
// not.
void writeFile(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("# Quorvi\n");
}

}  // namespace

// A program installed in <prefix>/bin opens <prefix>/share/doc/quorvi/README.md; one run from
// its build folder opens the source tree's README, found by a path relative to the program's
// folder; a configured homepage overrides both. An absolute path is never taken.
TEST(HotLinkAddress, TheHomepageElseTheInstalledReadmeElseTheSourceTreesOne) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString prefix = root.filePath(QStringLiteral("usr"));
  const QString installed = prefix + QStringLiteral("/share/doc/quorvi/README.md");
  const QString source = root.filePath(QStringLiteral("src/README.md"));
  const QString bin = prefix + QStringLiteral("/bin");
  // From <root>/usr/bin two steps up reach <root>, so this names the same file as `source`; the
  // expected URL has no ".." left in it.
  const QString fromBin = QStringLiteral("../../src/README.md");
  const auto url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };

  struct Case {
    const char* name;
    QString homepage;
    bool installedExists;
    bool sourceExists;
    // In the absolute-path row the file does exist, so the empty result comes from the path's
    // form, not from a missing README.
    QString sourceFromProgram;
    QString expected;
  };
  const Case cases[] = {
      {"homepage set", QStringLiteral("https://example.net/q"), true, true, fromBin,
       QStringLiteral("https://example.net/q")},
      {"installed and source", QString(), true, true, fromBin, url(installed)},
      {"source only (run from the build)", QString(), false, true, fromBin, url(source)},
      {"source only, given as an absolute path", QString(), false, true, source, QString()},
      {"source only, no path to it", QString(), false, true, QString(), QString()},
      {"installed only", QString(), true, false, fromBin, url(installed)},
      {"no README anywhere", QString(), false, false, fromBin, QString()},
  };
  for (const Case& c : cases) {
    // Without this the README written for "installed and source" would still be there for "source
    // only" and win.
    QFile::remove(installed);
    QFile::remove(source);
    if (c.installedExists) {
      writeFile(installed);
    }
    if (c.sourceExists) {
      writeFile(source);
    }
    EXPECT_EQ(hotLinkAddress(c.homepage, readmeCandidates(bin, c.sourceFromProgram)).toStdString(),
              c.expected.toStdString())
        << c.name;
  }
}
