// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The address the "Quorvi" label opens. A homepage set by the build (QUORVI_HOMEPAGE) wins;
// without one the label opens Quorvi's user documentation, the README, as a local file with the
// desktop's default handler: the first of `readmeCandidates` that exists. Empty when none does
// (the click then opens nothing).
QString hotLinkAddress(const QString& homepage, const QStringList& readmeCandidates);

// Where the README may lie, in the order to look: installed beside the program
// (<prefix>/share/doc/quorvi/README.md for a program in <prefix>/bin), then the source tree's,
// for a program run from its build folder: `sourceReadmeFromProgram`, a path relative to the
// program's folder (an absolute one, or none, adds nothing). Both follow the program wherever
// its folder is moved; neither names a folder of the machine it was built on.
QStringList readmeCandidates(const QString& applicationDir, const QString& sourceReadmeFromProgram);
