// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes the skinned controls known to assistive tools (screen readers, over AT-SPI) through
// Qt's accessibility: picture buttons and command labels as push buttons whose press action
// runs the control's click, the bitmap sliders and the progress bar with their values, labels
// as text, the hot link as a link, plain pictures as graphics. A control's name is its
// accessibleName (the window gives them); its description is its hint while it shows one.
// A picture that a later, shown sibling covers entirely is not seen, and so reported invisible:
// of the two pictures of a pair only the upper one that shows is exposed.
//
// Installs the interface factory once per process; later calls do nothing.
void installAccessibleControls();
