// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The file on this machine that `url` names, or nothing: the one rule for every address the
// window is handed (a drop, the desktop's OpenUri). Taken is a valid file:// address whose host
// is empty or "localhost"; any other host (a name, 127.0.0.1 too) is a share elsewhere, which
// is never opened, nor is any other scheme or a relative name. The name has no host part.
std::optional<QString> localFileOf(const QUrl& url);
