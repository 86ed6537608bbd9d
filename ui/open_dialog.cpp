// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/open_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {

// A name filter split the way Qt's dialogs split one: the patterns are the last parenthesised
// group at the end, the description is what comes before it (it may hold parentheses of its
// own, as "Video (AVI/…)" does). Text without such a group is taken as patterns alone.
struct NameFilterParts {
  QString description;     // spacing normalised
  QSet<QString> patterns;  // lower case: the filters list each pattern in both cases anyway
};

NameFilterParts splitNameFilter(const QString& filter) {
  static const QRegularExpression kPatternSeparators(QStringLiteral("[\\s;,]+"));
  const QString text = filter.simplified();
  NameFilterParts parts;
  QString patternText = text;
  const qsizetype open = text.lastIndexOf(QLatin1Char('('));
  if (text.endsWith(QLatin1Char(')')) && open >= 0) {
    parts.description = text.left(open).simplified();
    patternText = text.mid(open + 1, text.size() - open - 2);
  }
  for (const QString& pattern : patternText.split(kPatternSeparators, Qt::SkipEmptyParts)) {
    parts.patterns.insert(pattern.toLower());
  }
  return parts;
}

bool sameText(const QString& a, const QString& b) {
  return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

constexpr int kNoMatch = 4;

// How closely an answer names the entry `entry`, lower is closer: the same text; the description
// alone; the same patterns, whatever their case, order and separators; the description before
// patterns spelled differently (e.g. as case-insensitive globs). kNoMatch when it does not.
int matchRank(const QString& answerText, const NameFilterParts& answer, const QString& entry) {
  const NameFilterParts parts = splitNameFilter(entry);
  if (answerText == entry.simplified()) {
    return 0;
  }
  if (sameText(answerText, parts.description)) {
    return 1;
  }
  if (!answer.patterns.isEmpty() && answer.patterns == parts.patterns) {
    return 2;
  }
  if (sameText(answer.description, parts.description)) {
    return 3;
  }
  return kNoMatch;
}

}  // namespace

std::optional<OpenDialogChoice> QtFileDialogRunner::run(const OpenDialogRequest& request) {
  // The window that was active before the dialog is active again after it. Qt leaves that to
  // the window manager, which may give the focus elsewhere or, without one, to nobody; the main
  // window would then show no hints until the user clicked it.
  const QPointer<QWidget> opener = QApplication::activeWindow();
  const auto reactivateOpener = [&opener] {
    if (opener != nullptr && opener->isVisible()) {
      opener->activateWindow();
    }
  };
  QFileDialog dialog(nullptr, request.title);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Show the filters by their descriptions only; the patterns stay behind them.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(request.nameFilters);
  if (request.filterIndex >= 1 && request.filterIndex <= request.nameFilters.size()) {
    dialog.selectNameFilter(request.nameFilters.at(request.filterIndex - 1));
  }
  if (!request.directory.isEmpty()) {
    dialog.setDirectory(request.directory);
  }
  if (!request.fileName.isEmpty()) {
    const QFileInfo last(request.fileName);
    if (request.directory.isEmpty()) {
      dialog.setDirectory(last.absolutePath());
      dialog.selectFile(last.fileName());
    } else if (QDir(last.absolutePath()) == QDir(request.directory)) {
      dialog.selectFile(last.fileName());
    }
  }
  const int result = dialog.exec();
  dialog.hide();
  reactivateOpener();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  OpenDialogChoice choice;
  choice.fileName = dialog.selectedFiles().constFirst();
  // An answer that names no entry keeps the index the dialog opened with.
  choice.filterIndex = OpenDialog::filterIndexOf(request.nameFilters, dialog.selectedNameFilter())
                           .value_or(request.filterIndex);
  return choice;
}

OpenDialog::OpenDialog(std::unique_ptr<FileDialogRunner> runner) : runner_(std::move(runner)) {}

QStringList OpenDialog::nameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // Linux file names are case-sensitive; a user's "SONG.MP3" should be listed as well.
      patterns << pattern << pattern.toUpper();
    }
    result << parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

std::optional<int> OpenDialog::filterIndexOf(const QStringList& nameFilters, const QString& selected) {
  const QString answerText = selected.simplified();
  if (answerText.isEmpty()) {
    return std::nullopt;
  }
  const NameFilterParts answer = splitNameFilter(answerText);
  std::optional<int> best;
  int bestRank = kNoMatch;
  for (qsizetype i = 0; i < nameFilters.size(); ++i) {
    const int rank = matchRank(answerText, answer, nameFilters.at(i));
    if (rank < bestRank) {
      bestRank = rank;
      best = static_cast<int>(i) + 1;
    }
  }
  return best;
}

bool OpenDialog::execute() {
  OpenDialogRequest request;
  request.title = title;
  request.nameFilters = nameFilters(filter);
  request.filterIndex = filterIndex_;
  request.fileName = fileName_;
  request.directory = initialDir;
  const std::optional<OpenDialogChoice> choice = runner_->run(request);
  if (!choice) {
    return false;
  }
  accept(*choice);
  return true;
}

void OpenDialog::accept(const OpenDialogChoice& choice) {
  fileName_ = choice.fileName;
  filterIndex_ = choice.filterIndex;
}

std::optional<int> OpenDialog::filterIndexOfFile(const QString& filter, const QString& file) {
  const QString name = QFileInfo(file).fileName();
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    for (const QString& pattern : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // Matched against the name alone, so a folder's name never counts.
      const QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                                    QRegularExpression::CaseInsensitiveOption);
      if (glob.match(name).hasMatch()) {
        return static_cast<int>(i / 2) + 1;
      }
    }
  }
  return std::nullopt;
}
