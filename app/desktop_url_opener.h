// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/url_opener.h"

// Opens addresses with the desktop's default handler (xdg-open and its kin, through Qt).
class DesktopUrlOpener : public UrlOpener {
 public:
  bool open(const QString& url) override;
};
