// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/display_sync.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

void waitUntilDisplayed() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) {
    return;
  }
  // The server answers requests in order: its answer to this one means every earlier request,
  // the frame's image among them, has been carried out.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
