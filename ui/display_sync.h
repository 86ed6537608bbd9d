// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Returns once the display has handled everything the program sent it so far: on X11 a round
// trip to the X server, so a frame that was flushed is on screen when this returns. Elsewhere
// (Wayland, offscreen) it returns at once: a committed frame is the compositor's to show.
void waitUntilDisplayed();
