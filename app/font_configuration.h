// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <future>

// fontconfig's configuration and font caches, read on a thread of their own. Qt's font database
// reads them first thing when the first text is measured; read before the application object
// exists, the reading overlaps the connection to the display instead. fontconfig keeps one
// configuration per process and sets it up safely from any thread.
std::future<void> readFontConfigurationEarly();
