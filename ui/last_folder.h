// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder the open dialog starts in after a restart: the folder of the last file opened,
// kept with the program's settings (QSettings: $XDG_CONFIG_HOME/quorvi/quorvi.conf, by default
// ~/.config/quorvi/quorvi.conf, key OpenDialog/LastFolder). UI thread only.

// The folder kept, if it still exists; empty otherwise.
QString lastOpenFolder();
// Keeps `folder` (an absolute path) for the next run.
void rememberOpenFolder(const QString& folder);
