// SPDX-License-Identifier: GPL-3.0-or-later
// What a user gets: the files `cmake --install` puts under a prefix, and the Debian package
// CPack builds, unpacked. Both are checked file by file, by the desktop's own validators, and by
// starting the installed program on a private X server.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "tests/support/running_quorvi.h"

namespace {

// A command's end: its exit code (-1 when it did not start or finish) and what it printed.
struct Outcome {
  int exitCode = -1;
  std::string output;
};

constexpr int kCommandTimeoutMs = 120000;

Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(kCommandTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return {-1, process.readAll().toStdString()};
  }
  return {process.exitCode(), process.readAll().toStdString()};
}

const QString kAppId = QStringLiteral(QUORVI_APP_ID);
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Every file installed under the prefix, relative to it.
std::set<std::string> expectedFiles() {
  std::set<std::string> files{
      "bin/quorvi",
      "share/applications/quorvi.desktop",
      "share/doc/quorvi/LICENSE",
      "share/doc/quorvi/README.md",
      "share/doc/quorvi/changelog.gz",
      "share/doc/quorvi/copyright",
      "share/man/man1/quorvi.1.gz",
      "share/metainfo/" + kAppId.toStdString() + ".metainfo.xml",
      "share/mime/packages/quorvi.xml",
  };
  for (const int size : kIconSizes) {
    files.insert("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                 "/apps/quorvi.png");
  }
  return files;
}

std::set<std::string> filesUnder(const QString& root) {
  std::set<std::string> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    files.insert(QDir(root).relativeFilePath(it.next()).toStdString());
  }
  return files;
}

// The checks of an installed tree that do not depend on how it got there.
void expectValidDesktopFiles(const QString& prefix) {
  const Outcome desktop = run(QStringLiteral("desktop-file-validate"),
                              {prefix + QStringLiteral("/share/applications/quorvi.desktop")});
  EXPECT_EQ(desktop.exitCode, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "") << "desktop-file-validate has hints";

  const Outcome appstream =
      run(QStringLiteral("appstreamcli"),
          {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--explain"),
           prefix + QStringLiteral("/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml")});
  EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
  EXPECT_NE(appstream.output.find("Validation was successful"), std::string::npos) << appstream.output;
  // Warnings and infos let validation pass; the data should have none.
  for (const char* level : {"W: ", "I: ", "E: "}) {
    EXPECT_EQ(appstream.output.find(level), std::string::npos) << appstream.output;
  }

  // The MIME package builds a database without complaint (in a data folder of its own, which
  // the tool accepts silently only when the environment names it).
  QTemporaryDir data;
  ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("mime/packages"))));
  ASSERT_TRUE(QFile::copy(prefix + QStringLiteral("/share/mime/packages/quorvi.xml"),
                          data.filePath(QStringLiteral("mime/packages/quorvi.xml"))));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  const Outcome database =
      run(QStringLiteral("update-mime-database"), {data.filePath(QStringLiteral("mime"))}, env);
  EXPECT_EQ(database.exitCode, 0) << database.output;
  EXPECT_EQ(database.output, "");

  // The man page has the sections a reader looks for.
  const Outcome man = run(QStringLiteral("gzip"),
                          {QStringLiteral("-dc"), prefix + QStringLiteral("/share/man/man1/quorvi.1.gz")});
  ASSERT_EQ(man.exitCode, 0) << man.output;
  for (const char* section : {".SH SYNOPSIS", ".SH ENVIRONMENT", ".SH FILES", ".SH EXIT STATUS"}) {
    EXPECT_NE(man.output.find(section), std::string::npos) << section;
  }
}

// The icon at every size is the skin painter's picture for it, pixel for pixel: nothing was
// scaled on the way.
void expectPaintersIcons(const QString& prefix) {
  QTemporaryDir painted;
  const Outcome painter = run(QStringLiteral(QUORVI_SKIN_PAINTER), {painted.path()});
  ASSERT_EQ(painter.exitCode, 0) << painter.output;
  for (const int size : kIconSizes) {
    SCOPED_TRACE(size);
    const QString path = prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/quorvi.png").arg(size);
    const QImage installed(path);
    ASSERT_FALSE(installed.isNull()) << path.toStdString();
    EXPECT_EQ(installed.size(), QSize(size, size));
    const QImage drawn(painted.filePath(QStringLiteral("icon%1.png").arg(size)));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(installed.convertToFormat(QImage::Format_ARGB32), drawn.convertToFormat(QImage::Format_ARGB32));
  }
}

class InstalledQuorvi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    // A prefix and a DESTDIR both, as a packager uses them.
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), dir_->path());
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUORVI_BUILD_DIR),
                                            QStringLiteral("--prefix"), QStringLiteral("/opt/quorvi")});
    install.waitForFinished(kCommandTimeoutMs);
    installOutput_ = install.readAll().toStdString();
    installed_ = install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override { ASSERT_TRUE(installed_) << installOutput_; }
  static QString prefix() { return dir_->path() + QStringLiteral("/opt/quorvi"); }

  static inline std::unique_ptr<QTemporaryDir> dir_;
  static inline bool installed_ = false;
  static inline std::string installOutput_;
};

TEST_F(InstalledQuorvi, InstallsExactlyItsFilesUnderThePrefix) {
  EXPECT_EQ(filesUnder(dir_->path()), [] {
    std::set<std::string> files;
    for (const std::string& file : expectedFiles()) {
      files.insert("opt/quorvi/" + file);
    }
    return files;
  }());
  EXPECT_TRUE(QFileInfo(prefix() + QStringLiteral("/bin/quorvi")).isExecutable());
}

TEST_F(InstalledQuorvi, DesktopEntryAppStreamDataMimePackageAndManPageAreValid) {
  expectValidDesktopFiles(prefix());
}

TEST_F(InstalledQuorvi, IconsAreThePaintersAtEverySize) {
  expectPaintersIcons(prefix());
}

TEST_F(InstalledQuorvi, InstalledProgramPlaysInItsWindow) {
  expectPlaysInTheShapedWindow(prefix() + QStringLiteral("/bin/quorvi"));
}

class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<QTemporaryDir>();
    const Outcome arch = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    architecture_ = QString::fromStdString(arch.output).trimmed();
    const Outcome cpack = run(QStringLiteral("cpack"), {QStringLiteral("--config"),
                                                        QStringLiteral(QUORVI_BUILD_DIR "/CPackConfig.cmake"),
                                                        QStringLiteral("-B"), dir_->path()});
    setUpOutput_ = cpack.output;
    if (cpack.exitCode != 0) {
      return;
    }
    deb_ =
        dir_->filePath(QStringLiteral("quorvi_%1_%2.deb").arg(QStringLiteral(QUORVI_VERSION), architecture_));
    const Outcome unpack = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root()});
    setUpOutput_ += unpack.output;
    unpacked_ = unpack.exitCode == 0;
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override { ASSERT_TRUE(unpacked_) << setUpOutput_; }
  static QString root() { return dir_->filePath(QStringLiteral("root")); }
  static std::string field(const char* name) {
    const Outcome f = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, QLatin1String(name)});
    return QString::fromStdString(f.output).trimmed().toStdString();
  }

  static inline std::unique_ptr<QTemporaryDir> dir_;
  static inline QString architecture_;
  static inline QString deb_;
  static inline bool unpacked_ = false;
  static inline std::string setUpOutput_;
};

TEST_F(DebianPackage, ControlFieldsNameTheProgramItsSectionAndDependencies) {
  EXPECT_EQ(field("Package"), "quorvi");
  EXPECT_EQ(field("Version"), QUORVI_VERSION);
  EXPECT_EQ(field("Architecture"), architecture_.toStdString());
  EXPECT_EQ(field("Section"), "sound");
  EXPECT_FALSE(field("Maintainer").empty());
  const std::string description = field("Description");
  EXPECT_EQ(description.substr(0, description.find('\n')),
            "small skinned media player for audio and video files");
  EXPECT_NE(description.find("\n ."), std::string::npos) << "paragraphs of an extended description";

  // The faces the skin prefers, Qt's German texts and the sound bank by name, the libraries as
  // dpkg-shlibdeps found them and those the program opens itself (libmpv …) as it would have;
  // Qt's Wayland platform recommended (the native mode needs it); the URW faces, only second
  // choices of the skin, no more than suggested.
  const auto namesOf = [](const std::string& list) {
    QStringList names;
    for (const QString& d : QString::fromStdString(list).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
      names << d.section(QLatin1Char(' '), 0, 0);
    }
    return names;
  };
  const QStringList depends = QString::fromStdString(field("Depends")).split(QStringLiteral(", "));
  const QStringList names = namesOf(field("Depends"));
  for (const char* package :
       {"fonts-terminus-otb", "fonts-league-spartan", "fonts-dejavu-core", "qt6-translations-l10n",
        "timgm6mb-soundfont", "libmpv2", "libavformat59", "libavcodec59", "libavutil57", "libfluidsynth3",
        "libqt6widgets6", "libqt6gui6", "libc6"}) {
    EXPECT_TRUE(names.contains(QLatin1String(package))) << package << " missing from " << field("Depends");
  }
  EXPECT_FALSE(names.contains(QLatin1String("fonts-urw-base35"))) << field("Depends");
  EXPECT_EQ(namesOf(field("Recommends")), QStringList{"qt6-wayland"});
  EXPECT_EQ(namesOf(field("Suggests")), QStringList{"fonts-urw-base35"});
  // dpkg-shlibdeps writes the version the used symbols need; a library whose symbols all date
  // from its first version (libxcb1's here) rightly comes without one.
  for (const QString& d : depends) {
    for (const char* library :
         {"libmpv2", "libavformat59", "libfluidsynth3", "libqt6widgets6", "libqt6gui6", "libc6"}) {
      if (d.section(QLatin1Char(' '), 0, 0) == QLatin1String(library)) {
        EXPECT_TRUE(d.contains(QLatin1String("(>= "))) << d.toStdString() << ": a library with its version";
      }
    }
  }
}

TEST_F(DebianPackage, HoldsTheInstalledFilesUnderUsrWithAStrippedProgram) {
  std::set<std::string> files;
  for (const std::string& file : expectedFiles()) {
    files.insert("usr/" + file);
  }
  EXPECT_EQ(filesUnder(root()), files);
  const Outcome file =
      run(QStringLiteral("file"), {QStringLiteral("-b"), root() + QStringLiteral("/usr/bin/quorvi")});
  EXPECT_NE(file.output.find("ELF"), std::string::npos) << file.output;
  EXPECT_EQ(file.output.find("not stripped"), std::string::npos) << file.output;
}

TEST_F(DebianPackage, LintianFindsNoErrors) {
  const Outcome lintian = run(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), deb_});
  EXPECT_EQ(lintian.output.find("\nE: "), std::string::npos) << lintian.output;
  EXPECT_NE(lintian.output.rfind("E: ", 0), 0u) << lintian.output;
}

// The program is built with Debian's hardening flags, as lintian and the binary itself show:
// lintian (its informational tags included) finds none of its hardening tags but one, and the
// packaged program is position-independent, has read-only relocations bound at start and the
// stack protector; every source of it was compiled with fortification. The one tag lintian may
// still give, hardening-no-fortify-functions, is its documented heuristic for a program that
// calls no libc function whose buffer size the compiler could check (the code works on Qt's
// and the standard library's containers), so fortification is checked on the build instead.
TEST_F(DebianPackage, TheProgramIsHardened) {
  const Outcome lintian = run(QStringLiteral("lintian"), {QStringLiteral("-I"), deb_});
  std::cout << lintian.output;
  EXPECT_EQ(lintian.output.find("E: "), std::string::npos) << lintian.output;
  for (const char* tag :
       {"hardening-no-relro", "hardening-no-bindnow", "hardening-no-pie", "hardening-no-stackprotector"}) {
    EXPECT_EQ(lintian.output.find(tag), std::string::npos) << lintian.output;
  }
  std::string other = lintian.output;
  for (std::size_t at = other.find("hardening-no-fortify-functions"); at != std::string::npos;
       at = other.find("hardening-no-fortify-functions")) {
    other.erase(at, std::string("hardening-no-fortify-functions").size());
  }
  EXPECT_EQ(other.find("hardening-"), std::string::npos) << lintian.output;

  const QString program = root() + QStringLiteral("/usr/bin/quorvi");
  const Outcome dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
  EXPECT_NE(dynamic.output.find("BIND_NOW"), std::string::npos) << dynamic.output;
  EXPECT_NE(dynamic.output.find("PIE"), std::string::npos) << dynamic.output;
  const Outcome segments = run(QStringLiteral("readelf"), {QStringLiteral("-l"), program});
  EXPECT_NE(segments.output.find("GNU_RELRO"), std::string::npos) << segments.output;
  const Outcome symbols =
      run(QStringLiteral("readelf"), {QStringLiteral("-W"), QStringLiteral("--dyn-syms"), program});
  EXPECT_NE(symbols.output.find("__stack_chk_fail"), std::string::npos);

  QFile database(QStringLiteral(QUORVI_BUILD_DIR "/compile_commands.json"));
  ASSERT_TRUE(database.open(QIODevice::ReadOnly));
  const QJsonArray commands = QJsonDocument::fromJson(database.readAll()).array();
  int programSources = 0;
  for (const QJsonValue& entry : commands) {
    const QString file = entry[QStringLiteral("file")].toString();
    const QString command = entry[QStringLiteral("command")].toString();
    if (command.contains(QLatin1String("-fsanitize"))) {
      continue;
    }
    for (const char* folder : {"/app/", "/ui/", "/widgets/", "/playback/", "/skin/"}) {
      if (file.startsWith(QStringLiteral(QUORVI_SOURCE_DIR) + QLatin1String(folder))) {
        ++programSources;
        EXPECT_TRUE(command.contains(QLatin1String("-D_FORTIFY_SOURCE=")) &&
                    command.contains(QLatin1String("-fstack-protector-strong")))
            << file.toStdString() << " built without the hardening flags";
      }
    }
  }
  EXPECT_GT(programSources, 50);
}

// Two packages of one build, made apart in time, have the same bytes: the file times are the
// last commit's (or SOURCE_DATE_EPOCH's), not the moment of packaging.
TEST_F(DebianPackage, TwoPackagesOfOneBuildHaveTheSameBytes) {
  QTemporaryDir again;
  QThread::sleep(2);  // a package made on another second
  const Outcome cpack = run(QStringLiteral("cpack"), {QStringLiteral("--config"),
                                                      QStringLiteral(QUORVI_BUILD_DIR "/CPackConfig.cmake"),
                                                      QStringLiteral("-B"), again.path()});
  ASSERT_EQ(cpack.exitCode, 0) << cpack.output;
  QFile first(deb_);
  QFile second(again.filePath(QFileInfo(deb_).fileName()));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly)) << second.fileName().toStdString();
  const QByteArray a = first.readAll();
  const QByteArray b = second.readAll();
  std::cout << "package sha256: "
            << QCryptographicHash::hash(a, QCryptographicHash::Sha256).toHex().toStdString() << " and "
            << QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().toStdString() << "\n";
  EXPECT_FALSE(a.isEmpty());
  EXPECT_TRUE(a == b) << "the two packages differ";
}

TEST_F(DebianPackage, UnpackedFilesAreValidAndThePaintersIcons) {
  expectValidDesktopFiles(root() + QStringLiteral("/usr"));
  expectPaintersIcons(root() + QStringLiteral("/usr"));
}

TEST_F(DebianPackage, UnpackedProgramPlaysInItsWindow) {
  expectPlaysInTheShapedWindow(root() + QStringLiteral("/usr/bin/quorvi"));
}

// The man page as it is built (before compression).
QString manPage() {
  QFile page(QStringLiteral(QUORVI_BUILD_DIR "/packaging/quorvi.1"));
  return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

// How roff writes a name: every "-" escaped.
QString asRoff(const QString& name) {
  return QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"));
}

// What the program reads, found where it is read rather than listed by hand, so that a new
// option, environment variable or setting without a word in the man page fails here: the
// options and environment variables its usage names, the environment variables its sources
// read (every upper-case name with an underscore in a string literal, and every name given to
// an environment call), and the keys of its settings.
TEST(ManPage, NamesEveryOptionEnvironmentVariableAndSettingTheProgramReads) {
  const QString page = manPage();
  ASSERT_FALSE(page.isEmpty());

  QProcess help;
  help.start(QStringLiteral(QUORVI_BINARY_PATH), {QStringLiteral("--help")});
  ASSERT_TRUE(help.waitForFinished(30000));
  const QString usage = QString::fromUtf8(help.readAllStandardOutput());
  std::set<QString> names;
  static const QRegularExpression option(
      QStringLiteral(R"re((?:^|[\s|,])(--?[a-z][a-z-]*|--)(?=[\s|,]|$))re"),
      QRegularExpression::MultilineOption);
  for (auto it = option.globalMatch(usage); it.hasNext();) {
    names.insert(it.next().captured(1));
  }
  static const QRegularExpression upper(QStringLiteral(R"re(\b([A-Z][A-Z0-9]*_[A-Z0-9_]+)\b)re"));
  for (auto it = upper.globalMatch(usage); it.hasNext();) {
    names.insert(it.next().captured(1));
  }
  for (const char* expected : {"--help", "-h", "--version", "--", "QUORVI_AUDIO_OUTPUT", "QUORVI_SOUNDFONT",
                               "QT_SCALE_FACTOR", "QT_QPA_PLATFORM"}) {
    EXPECT_TRUE(names.count(QLatin1String(expected)) > 0) << expected << " not found in the usage";
  }

  static const QRegularExpression literal(QStringLiteral(R"re("([A-Z][A-Z0-9]*_[A-Z0-9_]+)")re"));
  static const QRegularExpression call(QStringLiteral(
      R"re((?:qEnvironmentVariable\w*|qgetenv|getenv|qputenv)\(\s*"([A-Za-z_][A-Za-z0-9_]*)")re"));
  static const QRegularExpression settingsKey(QStringLiteral(R"re("([A-Za-z]+/[A-Za-z]+)")re"));
  std::set<QString> settingKeys;
  for (const char* folder : {"app", "ui", "widgets", "playback"}) {
    QDirIterator it(QStringLiteral(QUORVI_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile source(it.next());
      ASSERT_TRUE(source.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(source.readAll());
      for (const QRegularExpression* pattern : {&literal, &call}) {
        for (auto m = pattern->globalMatch(text); m.hasNext();) {
          names.insert(m.next().captured(1));
        }
      }
      if (text.contains(QLatin1String("QSettings"))) {
        for (auto m = settingsKey.globalMatch(text); m.hasNext();) {
          settingKeys.insert(m.next().captured(1));
        }
      }
    }
  }
  for (const char* expected : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}) {
    EXPECT_TRUE(names.count(QLatin1String(expected)) > 0) << expected << " not found in the sources";
  }
  EXPECT_FALSE(settingKeys.empty()) << "no settings found in the sources";
  for (const QString& name : names) {
    // The name as a word of its own (so "-h" is not found inside "--help").
    const QRegularExpression word(QStringLiteral(R"re((?<![\w\\-]))re") +
                                  QRegularExpression::escape(asRoff(name)) +
                                  QStringLiteral(R"re((?![\w-]))re"));
    EXPECT_TRUE(word.match(page).hasMatch())
        << name.toStdString() << " is read by the program but not in the man page";
  }
  for (const QString& key : settingKeys) {
    EXPECT_TRUE(page.contains(key)) << "the setting " << key.toStdString() << " is not in the man page";
  }
  EXPECT_TRUE(page.contains(QLatin1String("quorvi/quorvi.conf")));
}

}  // namespace
