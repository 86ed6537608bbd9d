// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <sys/stat.h>

#include <QFile>

#include "playback/file_name.h"

namespace {

bool existsOnDisk(const QByteArray& name) {
  struct stat info {};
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
  if (!arguments.empty() && arguments.front() == "--") {
    return namesOf(arguments.begin() + 1, arguments.end());
  }
  if (!arguments.empty() && (exists ? exists(arguments.front()) : existsOnDisk(arguments.front()))) {
    return namesOf(arguments.begin(), arguments.end());
  }
  QStringList names;
  for (qsizetype i = 0; i < qtArguments.size(); ++i) {
    const QString& argument = qtArguments[i];
    if (i == 0 && argument == QLatin1String("--")) {
      continue;
    }
    // Qt decoded the name and lost bytes that are not UTF-8: take the raw argument it came from.
    QString name = argument;
    for (const QByteArray& original : arguments) {
      if (QFile::decodeName(original) == argument) {
        name = fileNameFromBytes(original);
        break;
      }
    }
    names.push_back(name);
  }
  return names;
}
