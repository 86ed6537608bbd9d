// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QResource>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "ui/png_picture.h"
#include "ui/skin_pixels.h"
#include "widgets/colour_key.h"

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// Ratios this close to 1 or 2 use the painted set as it is.
bool near(qreal a, qreal b) {
  return std::abs(a - b) < 0.01;
}

// Read from the embedded bytes without Qt's image reader, whose plugin loading needs the
// application's library paths: the pictures can then be read before the application exists.
QImage file1x(const QString& name) {
  // Embedded uncompressed (skin/CMakeLists.txt): the image reads the pixels where the program
  // file is mapped.
  const QResource resource(QStringLiteral(":/skin/") + name + QStringLiteral(".pixels"));
  return resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
             ? skin_pixels::picture(resource.data(), resource.size())
             : QImage();
}

QImage file2x(const QString& name) {
  const QResource resource(QStringLiteral(":/skin/") + name + QStringLiteral("@2x.png"));
  QImage image = resource.isValid() ? decodePngPicture(resource.uncompressedData()) : QImage();
  image.setDevicePixelRatio(2.0);
  return image;
}

// The highest device pixel ratio of the application's screens; 1 without an application.
qreal screensRatio() {
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  return app != nullptr ? app->devicePixelRatio() : 1.0;
}

bool usesOneXSet(qreal devicePixelRatio) {
  return devicePixelRatio <= 1.0 || near(devicePixelRatio, 1.0);
}

// Every picture of the windows and the field it goes to.
struct SkinPicture {
  QImage Skin::*field;
  const char* name;
};
constexpr SkinPicture kPictures[] = {
    {&Skin::background, "background"},
    {&Skin::play, "play"},
    {&Skin::playHover, "play_hover"},
    {&Skin::playOn, "play_on"},
    {&Skin::playOnHover, "play_on_hover"},
    {&Skin::pause, "pause"},
    {&Skin::pauseHover, "pause_hover"},
    {&Skin::pauseOn, "pause_on"},
    {&Skin::pauseOnHover, "pause_on_hover"},
    {&Skin::stop, "stop"},
    {&Skin::stopHover, "stop_hover"},
    {&Skin::back, "back"},
    {&Skin::backHover, "back_hover"},
    {&Skin::forward, "forward"},
    {&Skin::forwardHover, "forward_hover"},
    {&Skin::open, "open"},
    {&Skin::openHover, "open_hover"},
    {&Skin::minimize, "minimize"},
    {&Skin::minimizeHover, "minimize_hover"},
    {&Skin::switchRaised, "switch"},
    {&Skin::switchPressed, "switch_pressed"},
    {&Skin::dot, "dot"},
    {&Skin::dotPressed, "dot_pressed"},
    {&Skin::captionPlate, "caption_plate"},
    {&Skin::scale, "scale"},
    {&Skin::volumeTrack, "volume_track"},
    {&Skin::volumeThumb, "volume_thumb"},
    {&Skin::positionTrack, "position_track"},
    {&Skin::positionThumb, "position_thumb"},
    {&Skin::emblem, "emblem"},
};

}  // namespace

QImage keyedResample(const QImage& image, qreal ratio) {
  if (image.isNull()) {
    return {};
  }
  const qreal factor = ratio / image.devicePixelRatio();
  const QSize target(std::max(1, qRound(image.width() * factor)),
                     std::max(1, qRound(image.height() * factor)));
  // The key becomes alpha 0; premultiplied smoothing then weighs only the other pixels' colours.
  const QImage keyed = colour_key::keyAsAlpha(image);
  const QImage smooth = keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
  // A target pixel is key exactly when the source pixel under its centre is, a centre on the
  // border between two source pixels taken as the first's: the window's shape, given in logical
  // pixels, becomes on screen the device pixels whose centres lie past a see-through logical
  // pixel's left (top) edge and up to its right (bottom) one (SkinForm::logicalKeyPixels), and
  // this keeps the key on the same pixels.
  const auto sourceUnderCentre = [factor](int i, int limit) {
    return std::clamp(static_cast<int>(std::ceil((i + 0.5) / factor - 1e-9)) - 1, 0, limit - 1);
  };
  // Every row takes the same source columns: worked out once, not once a pixel.
  std::vector<int> sourceColumns(static_cast<size_t>(target.width()));
  for (int x = 0; x < target.width(); ++x) {
    sourceColumns[static_cast<size_t>(x)] = sourceUnderCentre(x, keyed.width());
  }
  QImage out(target, QImage::Format_RGB32);
  for (int y = 0; y < target.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(smooth.constScanLine(y));
    const auto* source =
        reinterpret_cast<const QRgb*>(keyed.constScanLine(sourceUnderCentre(y, keyed.height())));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (size_t x = 0; x < sourceColumns.size(); ++x) {
      const QRgb centre = source[sourceColumns[x]];
      if (qAlpha(centre) == 0) {
        line[x] = colour_key::kKey;
        continue;
      }
      // Mostly key around a drawn centre: the smoothed colour would be one of few pixels, take
      // the centre's own.
      const QRgb c = in[x];
      const QRgb opaque = qAlpha(c) < 128 ? centre : (c | 0xff000000u);
      line[x] = colour_key::isKey(opaque) ? qRgb(254, 0, 0) : opaque;
    }
  }
  out.setDevicePixelRatio(ratio);
  return out;
}

Skin Skin::load() {
  return load(screensRatio());
}

std::future<Skin> Skin::loadEarly() {
  return std::async(std::launch::async, [] { return load(1.0); });
}

Skin Skin::forScreens(std::future<Skin> early) {
  Skin loaded = early.get();
  const qreal ratio = screensRatio();
  return usesOneXSet(ratio) ? std::move(loaded) : load(ratio);
}

Skin Skin::load(qreal devicePixelRatio) {
  const std::function<QImage(const QString&)> picture = [&]() -> std::function<QImage(const QString&)> {
    if (usesOneXSet(devicePixelRatio)) {
      return file1x;
    }
    if (near(devicePixelRatio, 2.0)) {
      return file2x;
    }
    return [devicePixelRatio](const QString& name) { return keyedResample(file2x(name), devicePixelRatio); };
  }();
  Skin s;
  // The scaled sets hold four times the pixels or more, and they are decoded on the user-interface
  // thread once the screens are known, before the splash can show: a second thread shares the
  // work. The 1x set is read in place on the early thread, with nothing to share.
  std::atomic<size_t> next{0};
  const auto takePictures = [&] {
    for (size_t i = next++; i < std::size(kPictures); i = next++) {
      s.*kPictures[i].field = picture(QLatin1String(kPictures[i].name));
    }
  };
  if (usesOneXSet(devicePixelRatio)) {
    takePictures();
  } else {
    std::future<void> helper = std::async(std::launch::async, takePictures);
    takePictures();
    helper.get();
  }
  // Icons are asked for by size, and the icon picks the finest picture itself: both sets always.
  for (const int size : kIconSizes) {
    s.icons.push_back(file1x(QStringLiteral("icon%1").arg(size)));
    s.icons2x.push_back(file2x(QStringLiteral("icon%1").arg(size)));
  }
  return s;
}

QIcon Skin::programIcon() const {
  QIcon icon;
  for (const std::vector<QImage>* set : {&icons, &icons2x}) {
    for (const QImage& image : *set) {
      if (!image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(image));
      }
    }
  }
  return icon;
}
