// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The program's arguments as the system gave them, taken before Qt removes its own options
// (-reverse, -style …) from them: a file may be called like one of those.
class RawArguments {
 public:
  // Copies argv[1..argc-1]; call it before the application object exists.
  RawArguments(int argc, const char* const* argv);
  explicit RawArguments(std::vector<QByteArray> arguments) : arguments_(std::move(arguments)) {}

  const std::vector<QByteArray>& arguments() const { return arguments_; }

 private:
  std::vector<QByteArray> arguments_;
};

// The names on the command line that are files to open, in their order:
// - after a first argument "--", every argument is a name, whatever it is called;
// - a first argument that names an existing file (or folder) is a name, even where Qt would
//   take it as an option, and so is everything after it;
// - otherwise what Qt left (`qtArguments`, without the program's path), a leading "--" dropped.
// Names keep their bytes (file_name.h), so one that is not UTF-8 still names its file.
// `exists` looks a name up (by default: the file system, without following it anywhere).
QStringList fileArguments(const RawArguments& raw, const QStringList& qtArguments,
                          const std::function<bool(const QByteArray&)>& exists = {});

// What a start is asked for besides playing: the usage (--help, -h) or the version (--version)
// as the first argument, printed on standard output before anything else is set up. A first
// argument that names an existing file is that file, whatever it is called (as after "--").
enum class StartRequest { Play, Usage, Version };
StartRequest startRequestOf(const RawArguments& raw,
                            const std::function<bool(const QByteArray&)>& exists = {});

// The texts those requests print, each ending with a newline.
QString usageText();
QString versionText();
