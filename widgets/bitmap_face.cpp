// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/bitmap_face.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QMutex>

namespace {

// The file fontconfig holds for the family and style Qt resolved the font to.
QString fontFileOf(const QFontInfo& info) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(info.family().toUtf8().constData()));
  if (!info.styleName().isEmpty()) {
    FcPatternAddString(pattern, FC_STYLE,
                       reinterpret_cast<const FcChar8*>(info.styleName().toUtf8().constData()));
  }
  FcPatternAddBool(pattern, FC_SCALABLE, FcFalse);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  QString file;
  if (match != nullptr) {
    FcChar8* family = nullptr;
    FcChar8* path = nullptr;
    FcBool scalable = FcTrue;
    // fontconfig answers with its best face whatever was asked; only the asked family counts.
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        QString::fromUtf8(reinterpret_cast<const char*>(family)) == info.family() &&
        FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable == FcFalse &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    }
    FcPatternDestroy(match);
  }
  return file;
}

}  // namespace

BitmapFace bitmapFaceOf(const QFont& font) {
  const QFontInfo info(font);
  if (QFontDatabase::isSmoothlyScalable(info.family(), info.styleName())) {
    return {};
  }
  // Each question to fontconfig runs its substitution rules and a match over every installed
  // face; the window's bitmap labels share one face in several sizes, so each file is asked for
  // once. Qt's font database does not follow fonts installed later either.
  static QMutex mutex;
  static QHash<QString, QString> files;
  const QString key = info.family() + QLatin1Char('\n') + info.styleName();
  const QMutexLocker locker(&mutex);
  auto known = files.constFind(key);
  if (known == files.constEnd()) {
    known = files.insert(key, fontFileOf(info));
  }
  return BitmapFace{*known, info.pixelSize()};
}
