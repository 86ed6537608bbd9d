// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/local_playlist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "tests/support/media_files.h"

namespace {

// A media folder with something of every kind a playlist entry can name. The resolver only
// looks the entries up, so the "media" files need not be media.
class LocalPlaylistTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so each test gets its own folder and may add
  // files without disturbing another. A failed ASSERT here ends SetUp and keeps the test body from
  // running on a half-built folder.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = QDir(dir.path());
    ASSERT_TRUE(root.mkpath("sub"));
    ASSERT_TRUE(root.mkpath("folder.wav"));
    // What a URL would name if it were taken as a relative path.
    ASSERT_TRUE(root.mkpath("http:/127.0.0.1:9"));
    writeTextFile(root.path() + "/http:/127.0.0.1:9", "a.wav", "media");
    writeTextFile(root.path(), "good.wav", "media");
    writeTextFile(root.path() + "/sub", "song.wav", "media");
    writeTextFile(root.path(), "with space.wav", "media");
    writeTextFile(root.path(), "Grüße.wav", "media");
    // Both inner lists name a file that does exist, so following a nested playlist would yield
    // good.wav and show up in the "nested playlists" row.
    writeTextFile(root.path(), "inner.m3u", "good.wav\n");
    writeTextFile(root.path(), "inner.M3U8", "good.wav\n");
    // The .wav suffix makes the pipe look like media by name; only its file type tells it apart.
    // Opening a FIFO for reading normally blocks until a writer appears, so a wrong check would
    // hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.wav")).constData(), 0600), 0);
  }

  // Expected answers go through this, which pins the resolver's result to an absolute path without
  // "." or ".." parts, whatever form the entry had.
  QString path(const QString& name) const { return QDir::cleanPath(root.absoluteFilePath(name)); }

  // Removes the folder and its content when the fixture is destroyed.
  QTemporaryDir dir;
  QDir root;
};

TEST_F(LocalPlaylistTest, TheFirstEntryNamingALocalRegularFilePlays) {
  const QByteArray folder = QFile::encodeName(root.path());
  const QByteArray fileUrl = QUrl::fromLocalFile(path("with space.wav")).toEncoded();  // "%20"
  struct Row {
    const char* name;
    QByteArray content;
    const char* entry;  // relative to the folder; nullptr: no entry plays
  };
  // A good.wav at the end of a row is either the fallback that shows the search went on past
  // refused entries, or, after a playable entry, the proof that the first one wins. The Latin-1
  // bytes FC DF are not valid UTF-8, yet must lead to the same file; the literal is split there
  // because "\xDFe" would be read as one longer hex escape.
  const Row rows[] = {
      {"relative", "good.wav\n", "good.wav"},
      {"relative in a subfolder, no final newline", "sub/song.wav", "sub/song.wav"},
      {"relative with dots", "sub/../sub/./song.wav\n", "sub/song.wav"},
      {"absolute", folder + "/sub/song.wav\n", "sub/song.wav"},
      {"file URL with %20", fileUrl + "\n", "with space.wav"},
      {"file URL with localhost", "file://localhost" + folder + "/good.wav\n", "good.wav"},
      {"file URL of another host", "file://server" + folder + "/good.wav\n", nullptr},
      {"UTF-8 name", "Grüße.wav\n", "Grüße.wav"},
      {"Latin-1 name",
       "Gr\xFC\xDF"
       "e.wav\n",
       "Grüße.wav"},
      {"comments, #EXT tags and blank lines first",
       "#EXTM3U\n\n#EXTINF:5,Artist - Title\n# good.wav\n   \nsub/song.wav\ngood.wav\n", "sub/song.wav"},
      {"CRLF", "#EXTM3U\r\n\r\nsub/song.wav\r\ngood.wav\r\n", "sub/song.wav"},
      {"a byte order mark before the first entry", "\xEF\xBB\xBFgood.wav\nsub/song.wav\n", "good.wav"},
      {"blanks around an entry", "  \tgood.wav  \n", "good.wav"},
      {"network entries are skipped",
       "http://127.0.0.1:9/a.wav\nhttps://example.org/b.wav\nrtsp://x/c\nftp://x/d.wav\nsmb://x/"
       "e.wav\ngood.wav\n",
       "good.wav"},
      {"network entries only", "http://127.0.0.1:9/a.wav\nHTTPS://example.org/b.wav\n", nullptr},
      {"directory", "folder.wav\nsub\ngood.wav\n", "good.wav"},
      {"FIFO", "pipe.wav\ngood.wav\n", "good.wav"},
      {"device", "/dev/null\n/dev/zero\ngood.wav\n", "good.wav"},
      {"missing", "missing.wav\nfile://" + folder + "/missing.wav\ngood.wav\n", "good.wav"},
      {"nested playlists", "inner.m3u\ninner.M3U8\n", nullptr},
      {"empty", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one list name, so this relies on each write replacing the content of the row
    // before.
    const QString list = writeTextFile(root.path(), "list.m3u", row.content);
    ASSERT_TRUE(isLocalPlaylist(list));
    const std::optional<QString> entry = firstPlayableEntry(list);
    if (row.entry == nullptr) {
      EXPECT_FALSE(entry.has_value()) << entry.value_or(QString()).toStdString();
    } else {
      // A missing answer becomes an empty string, which fails the comparison instead of reading an
      // empty optional.
      EXPECT_EQ(entry.value_or(QString()), path(QString::fromUtf8(row.entry)));
    }
  }
}

// A playlist that names itself, under its own or another name, does not play itself.
TEST_F(LocalPlaylistTest, APlaylistIsNeverItsOwnEntry) {
  // The .txt suffix says nothing about a playlist, so it is the #EXTM3U line that makes this one.
  const QString list = writeTextFile(root.path(), "list.txt", "#EXTM3U\nlist.txt\nalias.txt\n");
  // A symbolic link: its path differs from the list's, so comparing the path strings alone would
  // not reveal that both are the same file.
  ASSERT_TRUE(QFile::link(list, path("alias.txt")));
  ASSERT_TRUE(isLocalPlaylist(list));
  EXPECT_FALSE(firstPlayableEntry(list).has_value());
}

// The suffix counts in either case, but only for a regular file that exists: missing.m3u and the
// pipe are refused despite their names. Without the suffix the first line decides, and a byte
// order mark before it or a CR after it does not matter.
TEST_F(LocalPlaylistTest, PlaylistsAreKnownByNameOrByTheirFirstLine) {
  const QString fifo = path("pipe.m3u");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Row {
    QString path;
    bool playlist;
  };
  const Row rows[] = {
      {writeTextFile(root.path(), "a.m3u", "good.wav\n"), true},
      {writeTextFile(root.path(), "b.M3U", "good.wav\n"), true},
      {writeTextFile(root.path(), "c.m3u8", "good.wav\n"), true},
      {writeTextFile(root.path(), "d.txt", "#EXTM3U\ngood.wav\n"), true},
      {writeTextFile(root.path(), "e.wav", "\xEF\xBB\xBF#EXTM3U\r\ngood.wav\r\n"), true},
      {writeTextFile(root.path(), "f.wav", "good.wav\n"), false},
      {writeTextFile(root.path(), "g.wav", "RIFF"), false},
      {writeEmptyFile(root.path(), "h.wav"), false},
      {fifo, false},  // never opened: it would wait for a writer
      {path("folder.wav"), false},
      {path("missing.m3u"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path.toStdString());
    EXPECT_EQ(isLocalPlaylist(row.path), row.playlist);
  }
}

// A playlist of a hundred thousand lines whose last line is the only one that plays.
TEST_F(LocalPlaylistTest, TheLastOfAHundredThousandLinesIsFound) {
  // The loop writes 99,999 lines and good.wav is the last of the 100,000; the #EXTM3U header comes
  // on top of them. The four kinds take turns, each passed over for its own reason: comment,
  // network address, missing file, directory.
  constexpr int kLines = 100000;
  QByteArray content = "#EXTM3U\n";
  for (int i = 0; i < kLines - 1; ++i) {
    switch (i % 4) {
      case 0:
        content += "#EXTINF:1,Track " + QByteArray::number(i) + "\n";
        break;
      case 1:
        content += "http://127.0.0.1:9/track-" + QByteArray::number(i) + ".mp3\n";
        break;
      case 2:
        content += "missing-" + QByteArray::number(i) + ".wav\n";
        break;
      default:
        content += "sub\n";
        break;
    }
  }
  content += "good.wav\n";
  // Above the bound the last line would not be read, and the test would fail for a reason that has
  // nothing to do with the number of lines.
  ASSERT_LT(content.size(), kMaxPlaylistBytes);
  const QString list = writeTextFile(root.path(), "long.m3u8", content);
  EXPECT_EQ(firstPlayableEntry(list).value_or(QString()), path("good.wav"));
}

// Only the first kMaxPlaylistBytes are read; an entry cut there is no name.
TEST_F(LocalPlaylistTest, EntriesPastTheSizeBoundAreNotRead) {
  // One long comment line leaves 4 bytes below the bound: the newline and "goo".
  QByteArray content(kMaxPlaylistBytes - 4, '#');
  content += "\ngood.wav\n";  // the bound cuts it to "goo"
  // With a real file of the cut name in place, taking the cut entry for a whole one would give an
  // answer, so the empty result proves that it was dropped.
  writeTextFile(root.path(), "goo", "media");
  const QString list = writeTextFile(root.path(), "huge.m3u", content);
  EXPECT_FALSE(firstPlayableEntry(list).has_value());
}

}  // namespace
