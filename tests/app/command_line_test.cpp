// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "playback/file_name.h"

namespace {

// What the window gets to open, from the arguments as given and what Qt left of them.
TEST(CommandLine, NamesOfFilesWhateverTheyAreCalled) {
  const std::set<QByteArray> existing = {"-reverse", "song.mp3", "-style", "T\xF6ne.wav"};
  const auto exists = [&](const QByteArray& name) { return existing.count(name) > 0; };
  struct Row {
    const char* name;
    std::vector<QByteArray> raw;
    QStringList qt;  // what Qt left
    QStringList expected;
  };
  const Row rows[] = {
      {"nothing", {}, {}, {}},
      {"a plain file", {"song.mp3"}, {"song.mp3"}, {"song.mp3"}},
      {"a file named like a Qt option", {"-reverse"}, {}, {"-reverse"}},
      {"an option Qt takes with its value, the value an existing file",
       {"-style", "fusion"},
       {},
       {"-style", "fusion"}},
      {"after --, any name", {"--", "-reverse"}, {"--", "-reverse"}, {"-reverse"}},
      {"after --, a missing name too", {"--", "-x"}, {"--"}, {"-x"}},
      {"a Qt option that names no file is Qt's",
       {"-platform", "offscreen", "song.mp3"},
       {"song.mp3"},
       {"song.mp3"}},
      {"Qt's options, then --", {"-reverse2", "--", "a.wav"}, {"--", "a.wav"}, {"a.wav"}},
      {"a name that is not UTF-8 keeps its bytes",
       {"T\xF6ne.wav"},
       {QString::fromUtf8("T\uFFFDne.wav")},
       {fileNameFromBytes("T\xF6ne.wav")}},
      {"after Qt's options, a name that is not UTF-8",
       {"-reverse2", "T\xF6ne2.wav"},
       {QString::fromUtf8("T\uFFFDne2.wav")},
       {fileNameFromBytes("T\xF6ne2.wav")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fileArguments(RawArguments(row.raw), row.qt, exists), row.expected);
  }
}

// By default a name is looked up on disk.
TEST(CommandLine, AnExistingFileOnDiskIsAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray path = fileNameBytes(dir.path()) + "/-reverse";
  QFile file(QString::fromUtf8(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(fileArguments(RawArguments({path}), {}), QStringList{QString::fromUtf8(path)});
  EXPECT_EQ(fileArguments(RawArguments({path + "-missing"}), {}), QStringList{});
}

// --help, -h and --version as the first argument ask for a text, unless a file of that name
// exists; anywhere else they are names like any other.
TEST(StartRequest, UsageAndVersionUnlessAFileOfThatNameExists) {
  const std::set<QByteArray> existing = {"-h"};
  const auto exists = [&](const QByteArray& name) { return existing.count(name) > 0; };
  struct Row {
    std::vector<QByteArray> raw;
    StartRequest expected;
  };
  const Row rows[] = {
      {{}, StartRequest::Play},
      {{"--help"}, StartRequest::Usage},
      {{"--version"}, StartRequest::Version},
      {{"--help", "song.mp3"}, StartRequest::Usage},
      {{"-h"}, StartRequest::Play},  // the file "-h" exists
      {{"--", "--help"}, StartRequest::Play},
      {{"song.mp3", "--help"}, StartRequest::Play},
      {{"-help"}, StartRequest::Play},
      {{"--HELP"}, StartRequest::Play},
      {{"--versionx"}, StartRequest::Play},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.raw.empty() ? std::string("nothing") : row.raw.front().toStdString());
    EXPECT_EQ(startRequestOf(RawArguments(row.raw), exists), row.expected);
  }
  // Without the file "-h" it asks for the usage.
  EXPECT_EQ(startRequestOf(RawArguments({"-h"}), [](const QByteArray&) { return false; }),
            StartRequest::Usage);
}

// The usage names every way to call the program and every setting of the environment it reads.
TEST(StartRequest, TheUsageNamesTheOptionsAndTheEnvironment) {
  const QString usage = usageText();
  for (const char* word : {"--help", "-h,", "--version", "--  ", "QUORVI_AUDIO_OUTPUT", "QUORVI_SOUNDFONT",
                           "QT_SCALE_FACTOR", "QT_QPA_PLATFORM"}) {
    EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
  }
  EXPECT_TRUE(usage.endsWith(QLatin1Char('\n')));
  EXPECT_EQ(versionText(), QStringLiteral("quorvi " QUORVI_VERSION "\n"));
}

}  // namespace
