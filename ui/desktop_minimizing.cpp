// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop_minimizing.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace {

// xcb returns replies in malloc'ed memory that the caller must release with free, hence the
// deleter.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The argument 1 (only if exists) keeps the server from creating the atom: a name no client has
// interned yields XCB_ATOM_NONE, and so does a failed request.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(strlen(name)), name), nullptr),
      &std::free);
  return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of `property` on `window` (of `type`), empty when it is not set.
ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type) {
  // The 0 after the connection leaves the property in place; 4096 counts 32-bit units, so at most
  // 16384 bytes are read.
  return ReplyPtr<xcb_get_property_reply_t>(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096),
                             nullptr),
      &std::free);
}

std::span<const uint32_t> values(const ReplyPtr<xcb_get_property_reply_t>& reply) {
  // An unset property still gets a reply, but with format 0, so this test covers it as well as a
  // failed request.
  if (reply == nullptr || reply->format != 32) {
    return {};
  }
  // The length is in bytes: a reply of 8 bytes holds 2 values.
  return {static_cast<const uint32_t*>(xcb_get_property_value(reply.get())),
          static_cast<size_t>(xcb_get_property_value_length(reply.get())) / sizeof(uint32_t)};
}

// The window manager's check window when one runs: the root names it, and it names itself.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) {
    return false;
  }
  const auto fromRoot = values(property(connection, root, check, XCB_ATOM_WINDOW));
  if (fromRoot.empty()) {
    return false;
  }
  const auto fromItself = values(property(connection, fromRoot[0], check, XCB_ATOM_WINDOW));
  return !fromItself.empty() && fromItself[0] == fromRoot[0];
}

}  // namespace

// Each stage needs the one before it: an X11 connection, a running window manager, then its list
// of supported hints. Whatever is missing on the way gives false.
bool desktopKeepsMinimizedWindowsHidden() {
  // The native interface is null on platforms other than X11, so Wayland ends at the connection
  // test below.
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) {
    return false;
  }
  // The iterator starts at the first screen; only that screen's root is examined.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr || !windowManagerRuns(connection, screen->root)) {
    return false;
  }
  const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
  const xcb_atom_t hidden = atom(connection, "_NET_WM_STATE_HIDDEN");
  if (supported == XCB_ATOM_NONE || hidden == XCB_ATOM_NONE) {
    return false;
  }
  const auto reply = property(connection, screen->root, supported, XCB_ATOM_ATOM);
  for (const uint32_t listed : values(reply)) {
    if (listed == hidden) {
      return true;
    }
  }
  return false;
}
