// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What any program pays that shows a playing file's position every 10 ms, before the work of
// Quorvi's window: the floors the window's playback costs are judged against. The floors that put
// pictures past Qt's repaint borrow the window's direct put and star arithmetic, to show what
// those cost at the least. Each plays `file` as playBare() does and runs until it is ended.

// No event loop: the thread sleeps to each 10 ms period and reads the position once.
int playWithSleepLoop(const char* file);

// The memory floor: a Qt application on the X server that DISPLAY names and libmpv playing, no
// window and no timer.
int playWithQtApplicationOnly(int argc, char** argv, const char* file);

// A Qt application on the X server that DISPLAY names, without a window: a precise 10 ms QTimer
// that reads the position once per tick.
int playWithQtTimer(int argc, char** argv, const char* file);

// The same timer driving a plain frameless 443 x 243 window that shows a label with the position
// in milliseconds, repainted through Qt's widget repaint when its text changes.
int playWithPlainLabelWindow(int argc, char** argv, const char* file);

// The same window with what the main window changes in audio mode with the starfield: the label
// and a 156 x 116 starfield frame (the window's own star arithmetic) every tick, in one paint.
int playWithPlainStarWindow(int argc, char** argv, const char* file);

// As the previous one, but the starfield frame goes to the X server as one image request per
// tick, past Qt's repaint and backing store (DirectFrame, as the main window's starfield does):
// the least an animated 156 x 116 area can cost through the X server.
int playWithStarsPastQt(int argc, char** argv, const char* file);

// The least a counter shown at each refresh of the screen can cost: the same timer driving a
// frameless 443 x 243 window whose 54 x 14 counter area gets pixels that change with the position
// (no text laid out or drawn) and is put past Qt's repaint at most once per refresh (DirectFrame,
// as the main window's counter is).
int playWithCounterPut(int argc, char** argv, const char* file);

// The same with the 156 x 116 starfield area: its stars move every tick, and its frame is put
// past Qt's repaint at most once per refresh, as the main window's starfield is.
int playWithCounterAndStarsPut(int argc, char** argv, const char* file);
