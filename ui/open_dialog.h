// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What the file dialog is asked to show and what the user confirmed.
struct OpenDialogRequest {
  QString title;
  QStringList nameFilters;  // one entry per filter, in order
  int filterIndex = 1;      // 1-based, the filter selected when the dialog opens
  QString fileName;         // the file name last confirmed, filled in
  QString directory;        // the folder it starts in; empty: the file name's, else the working one
};

struct OpenDialogChoice {
  QString fileName;
  int filterIndex = 1;
};

// Runs the modal file dialog. One real implementation (Qt's file dialog); handler tests script it.
class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() = default;
  // Empty when the user cancels.
  virtual std::optional<OpenDialogChoice> run(const OpenDialogRequest& request) = 0;
};

class QtFileDialogRunner : public FileDialogRunner {
 public:
  std::optional<OpenDialogChoice> run(const OpenDialogRequest& request) override;
};

// The open dialog `OpenDlg`: title, filter, the chosen file name and the filter index. The
// filter uses the "description|patterns|description|patterns" form; entry 1 is audio, entry 2
// video. A confirmed dialog stores the file and the filter selected at that moment; a cancelled
// one changes nothing.
class OpenDialog {
 public:
  // The window's filter has two entries (1-based, as the dialog counts them): the audio
  // patterns, whose files play with the starfield, and the video patterns, whose play in the
  // panel.
  static constexpr int kAudioFilter = 1;
  static constexpr int kVideoFilter = 2;

  explicit OpenDialog(std::unique_ptr<FileDialogRunner> runner);

  QString title;
  QString filter;
  // The folder the dialog starts in (empty: the folder of the file last confirmed in it). The
  // file last confirmed is selected only when it lies there.
  QString initialDir;

  QString fileName() const { return fileName_; }
  int filterIndex() const { return filterIndex_; }
  void setFilterIndex(int index) { filterIndex_ = index; }

  // Shows the dialog; true when the user confirmed a file.
  bool execute();
  // Takes `choice` as if the user had confirmed it in the dialog (a file dropped on the window):
  // the file name and the filter index are stored, and the next dialog opens with them.
  void accept(const OpenDialogChoice& choice);

  // The 1-based index of the first entry of `filter` whose patterns match the name of `file`
  // (case-insensitively: "LIED.MP3" is the audio filter's); empty when none does.
  static std::optional<int> filterIndexOfFile(const QString& filter, const QString& file);

  // The filter as Qt name filters ("description (*.a *.b)"), one per entry.
  static QStringList nameFilters(const QString& filter);

  // The 1-based index of the entry of `nameFilters` that a dialog's answer names; empty when it
  // names none. Dialogs answer in different forms: Qt's own dialog with the description alone
  // while it hides the patterns; platform dialogs (desktop portal, GTK, KDE) may answer with the
  // full string, the description with other spacing, or the patterns alone in their own case
  // and separators. The entry named most closely wins, the exact string first.
  static std::optional<int> filterIndexOf(const QStringList& nameFilters, const QString& selected);

 private:
  std::unique_ptr<FileDialogRunner> runner_;
  QString fileName_;
  int filterIndex_ = kAudioFilter;
};
