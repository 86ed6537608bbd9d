// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the desktop keeps a window that is mapped minimized off the screen: on X11 only a
// running EWMH window manager does that, and it says so by listing _NET_WM_STATE_HIDDEN in
// _NET_SUPPORTED (checked through its _NET_SUPPORTING_WM_CHECK window, so a list left behind by
// a window manager that has gone does not count). Without a window manager, under one that maps
// every window as it is (many tiling ones), and natively on Wayland (where a client cannot bring
// a minimized window back) a minimized map shows the window.
bool desktopKeepsMinimizedWindowsHidden();
