// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <array>
#include <map>

namespace {

// A face of the window definitions and what stands in for it. The first substitute is the one
// the widths were measured with (Debian 12's fonts-league-spartan and fonts-terminus-otb);
// `stretch` (percent) and `wordSpacingEm` make its text as wide as the original face's, which
// the window's layout assumes: "optionen" must end before "schließen" begins, "Quorvi" must fill
// its plate. The later substitutes are fallbacks only.
struct FaceSubstitute {
  const char* face;
  std::array<const char*, 3> substitutes;
  int stretch;           // 100: as drawn
  double wordSpacingEm;  // extra width of each blank, in ems
};

// "Bauhaus 93": a heavy geometric face; League Spartan ExtraBold has its widths as it is.
// "Ultra 911": a very wide, heavy face with a wide blank; League Spartan Black widened by 45 %.
const std::array<FaceSubstitute, 4> kSubstitutes{{
    {"Terminal", {"Terminus", "DejaVu Sans Mono", "Monospace"}, 100, 0.0},
    {"Bauhaus 93", {"League Spartan ExtraBold", "URW Gothic", "DejaVu Sans"}, 100, 0.0},
    {"Ultra 911", {"League Spartan Black", "League Spartan", "DejaVu Sans"}, 145, 0.28},
    {"MS Sans Serif", {"DejaVu Sans", "Nimbus Sans", "Sans Serif"}, 100, 0.0},
}};

const FaceSubstitute* substituteOf(const QString& face) {
  for (const FaceSubstitute& s : kSubstitutes) {
    if (face == QLatin1String(s.face)) {
      return &s;
    }
  }
  return nullptr;
}

// Whether a family of that name is installed. The font database's own list answers for an
// installed name; only other names go to hasFamily, which first runs fontconfig's substitution
// rules on the name to resolve aliases (about 0.15 ms a question, before the splash).
bool isInstalled(const QString& family) {
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive) || QFontDatabase::hasFamily(family);
}

// The first substitute of `face` that is installed, or `face` itself. Asked for by a name that is
// not installed, Qt sorts every installed face by fontconfig's rules twice (fallbacks for the name
// and for the substitute it settles on) before it can measure a text; asked for by an installed
// name alone, it sorts only once a character is missing from that face. The sorts were about a
// third of the time it took to build the main window, which the splash waits for. Each face is
// looked up once (the windows' fonts are made on the user-interface thread alone).
QString installedFace(const QString& face) {
  const FaceSubstitute* s = substituteOf(face);
  if (s == nullptr) {
    return face;
  }
  static std::map<const FaceSubstitute*, QString> found;
  if (const auto known = found.find(s); known != found.end()) {
    return known->second;
  }
  QString installed = face;
  for (const char* substitute : s->substitutes) {
    const QString name = QString::fromLatin1(substitute);
    if (isInstalled(name)) {
      installed = name;
      break;
    }
  }
  found.emplace(s, installed);
  return installed;
}

}  // namespace

void installFontSubstitutes() {
  // Both windows install them; Qt would append a second copy of each list.
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  for (const FaceSubstitute& s : kSubstitutes) {
    QStringList substitutes;
    for (const char* family : s.substitutes) {
      substitutes << QString::fromLatin1(family);
    }
    QFont::insertSubstitutions(QString::fromLatin1(s.face), substitutes);
  }
}

QFont skinFont(const QString& family, int pixelHeight, bool underline) {
  QFont font(installedFace(family));
  font.setPixelSize(pixelHeight);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferMatch);
  if (const FaceSubstitute* s = substituteOf(family)) {
    if (s->stretch != 100) {
      font.setStretch(s->stretch);
    }
    if (s->wordSpacingEm != 0.0) {
      font.setWordSpacing(s->wordSpacingEm * pixelHeight);
    }
  }
  return font;
}

QFont skinFontForQtText(const QString& family, int pixelHeight, qreal devicePixelRatio) {
  QFont font = skinFont(family, pixelHeight);
  if (devicePixelRatio == 1.0 || QFontDatabase::isSmoothlyScalable(QFontInfo(font).family())) {
    return font;
  }
  if (const FaceSubstitute* s = substituteOf(family)) {
    QStringList scalable;
    for (const char* substitute : s->substitutes) {
      const QString name = QString::fromLatin1(substitute);
      if (QFontDatabase::isSmoothlyScalable(name)) {
        scalable << name;
      }
    }
    font.setFamilies(scalable);
  }
  return font;
}
