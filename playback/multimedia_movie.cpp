// SPDX-License-Identifier: GPL-3.0-or-later
#include "playback/multimedia_movie.h"

#include <QByteArrayView>

#include "playback/regular_file.h"

namespace {

// A RIFF file starts with "RIFF", the 32-bit size of the rest, then its form type.
constexpr QByteArrayView kRiff = "RIFF";
constexpr QByteArrayView kMovieForm = "RMMP";
constexpr qsizetype kFormOffset = 8;
constexpr qsizetype kHeaderBytes = kFormOffset + 4;

}  // namespace

bool isMultimediaMovie(const QString& path) {
  const std::optional<QByteArray> head = readRegularFileHead(path, kHeaderBytes);
  return head && head->size() == kHeaderBytes && head->startsWith(kRiff) &&
         QByteArrayView(*head).sliced(kFormOffset) == kMovieForm;
}
