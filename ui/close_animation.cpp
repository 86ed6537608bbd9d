// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/close_animation.h"

// Each step trims two columns per side at full height; a width below 2 yields none.
std::vector<QRect> closeAnimationSteps(int w, int h) {
  std::vector<QRect> steps;
  for (int x = 0; x < w / 2; x += 2) {
    steps.emplace_back(x, 0, w - 2 * x, h);
  }
  return steps;
}
