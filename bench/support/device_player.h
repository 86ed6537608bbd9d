// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plays `file` through the media device as the window drives it: a 10 ms tick that reads the
// position five times and the length once (the position tracking's queries). Runs the event
// loop for `seconds`; returns the process's exit code (0). Meant for a child process whose CPU
// time a benchmark measures.
int playWithDevice(const char* file, int seconds);
