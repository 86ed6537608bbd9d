// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <sys/stat.h>

#include <QFile>

#include "playback/file_name.h"

namespace {

// Turns the command line into a request for the usage or version text, or into a list of file
// names. The raw arguments are captured first; startRequestOf() looks only at the first of them,
// and fileArguments() combines their bytes with what Qt left over. In both, a first argument other
// than "--" that names an existing file counts as that file, and a caller may pass its own
// existence check in place of stat().
bool existsOnDisk(const QByteArray& name) {
  struct stat info {};
  // stat() reads up to the first NUL, so a name holding one would be looked up as a shorter,
  // different name.
  return !name.isEmpty() && !name.contains('\0') && ::stat(name.constData(), &info) == 0;
}

QStringList namesOf(std::vector<QByteArray>::const_iterator from,
                    std::vector<QByteArray>::const_iterator to) {
  QStringList names;
  for (auto it = from; it != to; ++it) {
    names.push_back(fileNameFromBytes(*it));
  }
  return names;
}

}  // namespace

RawArguments::RawArguments(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    arguments_.emplace_back(argv[i]);
  }
}

QStringList fileArguments(const RawArguments& raw, const QStringList& qtArguments,
                          const std::function<bool(const QByteArray&)>& exists) {
  const std::vector<QByteArray>& arguments = raw.arguments();
  // Tested before the disk, so "--" is a separator even where a file has that name: "-- -h" yields
  // the single name "-h".
  if (!arguments.empty() && arguments.front() == "--") {
    return namesOf(arguments.begin() + 1, arguments.end());
  }
  if (!arguments.empty() && (exists ? exists(arguments.front()) : existsOnDisk(arguments.front()))) {
    return namesOf(arguments.begin(), arguments.end());
  }
  QStringList names;
  for (qsizetype i = 0; i < qtArguments.size(); ++i) {
    const QString& argument = qtArguments[i];
    // A "--" can still lead here when Qt removed options before it: from "-reverse -- a.mp3" Qt
    // leaves "--" and "a.mp3".
    if (i == 0 && argument == QLatin1String("--")) {
      continue;
    }
    // Qt decoded the name and lost bytes that are not UTF-8: take the raw argument it came from.
    QString name = argument;
    for (const QByteArray& original : arguments) {
      // Compared by decoded text because the options Qt removed shift the positions; without a
      // match the decoded name stays.
      if (QFile::decodeName(original) == argument) {
        name = fileNameFromBytes(original);
        break;
      }
    }
    names.push_back(name);
  }
  return names;
}

StartRequest startRequestOf(const RawArguments& raw, const std::function<bool(const QByteArray&)>& exists) {
  const std::vector<QByteArray>& arguments = raw.arguments();
  if (arguments.empty()) {
    return StartRequest::Play;
  }
  const QByteArray& first = arguments.front();
  StartRequest request = StartRequest::Play;
  if (first == "--help" || first == "-h") {
    request = StartRequest::Usage;
  } else if (first == "--version") {
    request = StartRequest::Version;
  }
  // The disk is asked only when the argument reads as an option, since anything else is Play
  // already.
  if (request != StartRequest::Play && (exists ? exists(first) : existsOnDisk(first))) {
    return StartRequest::Play;
  }
  return request;
}

QString usageText() {
  return QStringLiteral(
      "Aufruf: quorvi [DATEI]\n"
      "        quorvi -- DATEI\n"
      "        quorvi --help | -h | --version\n"
      "\n"
      "Spielt DATEI (eine Audio- oder Videodatei oder eine lokale Wiedergabeliste) in Quorvis\n"
      "Fenster ab; ohne DATEI öffnet sich das Fenster leer. Läuft Quorvi in der Sitzung schon,\n"
      "spielt das laufende Fenster die Datei, und dieser Aufruf endet.\n"
      "\n"
      "  --           alles danach ist ein Dateiname, auch wenn er mit - beginnt\n"
      "  -h, --help   diese Hilfe ausgeben und beenden\n"
      "  --version    die Version ausgeben und beenden\n"
      "Ein erstes Argument, das eine vorhandene Datei nennt, ist immer diese Datei.\n"
      "\n"
      "Umgebung:\n"
      "  QUORVI_AUDIO_OUTPUT  Audioausgabe (pulse, pipewire, alsa, null); leer: libmpv wählt\n"
      "  QUORVI_SOUNDFONT     SoundFont (.sf2) für MIDI-Dateien;\n"
      "                       leer: /usr/share/sounds/sf2/default-GM.sf2\n"
      "  QT_SCALE_FACTOR      Qts Skalierung für Bildschirme ohne eigene (z. B. 2)\n"
      "  QT_QPA_PLATFORM      Qts Plattform; leer: xcb, wenn ein X-Server erreichbar ist,\n"
      "                       sonst wayland\n"
      "\n"
      "Mehr in quorvi(1).\n");
}

QString versionText() {
  // QUORVI_VERSION must be a string literal, as it is joined with its neighbours at compile time.
  return QStringLiteral("quorvi " QUORVI_VERSION "\n");
}
