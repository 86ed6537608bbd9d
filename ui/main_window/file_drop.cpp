// SPDX-License-Identifier: GPL-3.0-or-later
// A file dropped on the window opens as if the user had chosen it in the open dialog under the
// filter that lists its extension. Only a local file is taken; of several, the first.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "ui/local_file_url.h"
#include "ui/main_window/main_fenster.h"

namespace {

// The file a drag carries, or an empty text when the drop is not one to take: no addresses,
// a first address that names no file on this machine (the rule OpenUri follows too; nothing is
// ever fetched), or a folder.
QString droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) {
    return {};
  }
  const QList<QUrl> urls = data->urls();
  if (urls.isEmpty()) {
    return {};
  }
  const std::optional<QString> file = localFileOf(urls.constFirst());
  if (!file || QFileInfo(*file).isDir()) {
    return {};
  }
  return *file;
}

}  // namespace

void TMainFenster::dragEnterEvent(QDragEnterEvent* event) {
  if (droppedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TMainFenster::dragMoveEvent(QDragMoveEvent* event) {
  if (droppedFile(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TMainFenster::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The open runs once the drop has been answered: the program the file came from is not kept
  // waiting while the device opens the file, nor behind an error box if the open fails.
  QTimer::singleShot(0, this, [this, file] { OpenDroppedFile(file); });
}

void TMainFenster::OpenDroppedFile(const QString& fileName) {
  OpenDlg.accept(OpenDialogChoice{
      .fileName = fileName,
      .filterIndex =
          OpenDialog::filterIndexOfFile(OpenDlg.filter, fileName).value_or(OpenDialog::kAudioFilter)});
  OpenChosenFile();
}
