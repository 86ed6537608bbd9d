// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/goal_report.h"

#include <cstdio>

namespace {

const char* verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Met:
      return "met";
    case Verdict::NotMet:
      return "NOT met";
    case Verdict::Failed:
      return "FAILED";
    case Verdict::Skipped:
      return "skipped (not installed)";
    case Verdict::ReportedOnly:
      return "reported (no goal)";
    case Verdict::OutOfReach:
      return "NOT met, out of reach (the floor is above the goal)";
  }
  // Reached only by a value outside the enumerators; with no default case, compilers can warn when
  // a new verdict lacks its text.
  return "";
}

}  // namespace

// A missing measurement outranks `met`, so judge(false, true) is Failed. Skipped, ReportedOnly and
// OutOfReach never come from here.
Verdict judge(bool measured, bool met) {
  if (!measured) {
    return Verdict::Failed;
  }
  return met ? Verdict::Met : Verdict::NotMet;
}

QString ratioText(double value, double reference) {
  // A zero or negative reference gives "-" instead of a division; 3.0 against 2.0 gives "1.50 x".
  return reference > 0 ? QStringLiteral("%1 x").arg(value / reference, 0, 'f', 2) : QStringLiteral("-");
}

void GoalReport::print() const {
  if (lines_.empty()) {
    return;
  }
  std::printf("\nGoals of this run (name | figure | reference | goal | verdict):\n");
  for (const GoalLine& line : lines_) {
    // The widths are minimums: longer text is printed whole and shifts the columns after it.
    std::printf("  %-44s | %-26s | %-40s | %-17s | %s\n", qPrintable(line.name), qPrintable(line.figure),
                qPrintable(line.reference), qPrintable(line.goal), verdictText(line.verdict));
  }
  std::fflush(stdout);
}
