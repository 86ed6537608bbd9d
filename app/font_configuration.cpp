// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/font_configuration.h"

#include <fontconfig/fontconfig.h>

std::future<void> readFontConfigurationEarly() {
  // Without a configuration fontconfig has nothing to offer; Qt's own read then fails as it
  // would have, so the result is of no use here.
  return std::async(std::launch::async, [] { static_cast<void>(FcInit()); });
}
