// SPDX-License-Identifier: GPL-3.0-or-later
// Holds no code of its own: the static libraries built from it exist so the embedded pictures
// (added by qt_add_resources in CMakeLists.txt) travel with every target that links them.
