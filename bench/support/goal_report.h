// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

// The goals of one run, each beside the reference it is judged against, printed at the end as
// one line per goal: name, figure, reference, goal, verdict.

enum class Verdict {
  Met,
  NotMet,
  Failed,        // the figure or its reference could not be measured, or a peer did not play
  Skipped,       // the reference program is not installed
  ReportedOnly,  // a figure without a goal
  OutOfReach     // not met, and a floor of the same run costs more than the goal allows (the
                 // goal column names it)
};

struct GoalLine {
  QString name;
  QString figure;
  QString reference;
  QString goal;
  Verdict verdict = Verdict::Failed;
};

// Met or NotMet for a measured figure, Failed otherwise.
Verdict judge(bool measured, bool met);

// "1.23 x", or "-" without a reference.
QString ratioText(double value, double reference);

class GoalReport {
 public:
  void add(GoalLine line) { lines_.push_back(std::move(line)); }
  // The summary: one line per goal in the order they were added.
  void print() const;

 private:
  std::vector<GoalLine> lines_;
};
