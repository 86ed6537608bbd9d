// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the embedded skin pictures against the catalogue the windows rely on: sizes and
// formats, where the see-through red is, how hover and lit pictures derive from the defaults,
// where the light symbols lie, and that the colours are the described ones.
#include "ui/skin.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds the embedded skin pictures to fixed tables of sizes, formats, key-red pixels, symbol
// extents and mean colours. Most tests take their pixels from picture(), which decodes a resource
// with Qt's own reader; the loader and program icon tests go through Skin::load and compare its
// result with that reading. Pixel scans usually shrink to a bounding box through boundsOf(), and
// describe() turns boxes into text so that a failure shows coordinates. The tables are constant
// and each test loads its own pictures, so the tests can run in any order.
QString resource(const std::string& file) {
  return QStringLiteral(":/skin/") + QString::fromStdString(file);
}

// Gives a null image when the resource cannot be read. Nothing is converted here, so a test that
// looks at the format sees what the reader made of the file.
QImage picture(const std::string& file) {
  return QImage(resource(file));
}

// Alpha takes part in the test: 0xffff0000 is the key, while 0x00ff0000, a fully transparent red,
// is not. A near miss such as 254, 0, 0 does not count either.
bool isKey(QRgb c) {
  return qAlpha(c) == 255 && qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0;
}

// Bounding box of the pixels that satisfy `pick`; an empty QRect when there are none.
QRect boundsOf(const QImage& image, const std::function<bool(QRgb)>& pick) {
  // Starts as a null rectangle, which united() ignores, so the first hit becomes the box by
  // itself. Hits at 3,4 and 7,5 then give columns 3 to 7 and rows 4 to 5.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (pick(image.pixel(x, y))) {
        box = box.united(QRect(x, y, 1, 1));
      }
    }
  }
  return box;
}

// Both corners belong to the rectangle: span(3, 4, 21, 7) is 19 pixels wide and 4 high. Loops over
// such a rectangle must therefore run up to and including right() and bottom().
QRect span(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::string describe(const QRect& r) {
  // A null rectangle has its right edge one left of its left edge and would print as a backward
  // range, so it gets its own word.
  if (r.isNull()) {
    return "none";
  }
  return "x " + std::to_string(r.left()) + ".." + std::to_string(r.right()) + ", y " +
         std::to_string(r.top()) + ".." + std::to_string(r.bottom());
}

// The embossed symbols are light grey to white; plate, outline, shadow and indicator bars
// are all well below this.
bool isLight(QRgb c) {
  // The darkest channel decides, so strong colours do not pass however bright they are: the lit
  // bar's 134, 255, 0 has a minimum of 0.
  return std::min({qRed(c), qGreen(c), qBlue(c)}) >= 170;
}

// --- Sizes and formats ---------------------------------------------------------------------

enum class Kind { Picture, Icon };

// One embedded picture of the ordinary 1x set. The file name is also the key by which the red test
// finds the matching row in redTable().
struct Entry {
  const char* file;
  int width;
  int height;
  // Chooses the format rules: plain 24-bit colour for a Picture, a palette with one masked entry
  // for an Icon.
  Kind kind;
};

// Sizes are those of the whole file. The two thumbs hold two frames side by side, so volume_thumb
// is 2 x 16 wide and position_thumb 2 x 24.
constexpr Entry kCatalogue[] = {
    {"background.png", 441, 144, Kind::Picture},
    {"play.png", 43, 40, Kind::Picture},
    {"play_hover.png", 43, 40, Kind::Picture},
    {"play_on.png", 43, 40, Kind::Picture},
    {"play_on_hover.png", 43, 40, Kind::Picture},
    {"pause.png", 43, 40, Kind::Picture},
    {"pause_hover.png", 43, 40, Kind::Picture},
    {"pause_on.png", 43, 40, Kind::Picture},
    {"pause_on_hover.png", 43, 40, Kind::Picture},
    {"stop.png", 43, 40, Kind::Picture},
    {"stop_hover.png", 43, 40, Kind::Picture},
    {"back.png", 43, 40, Kind::Picture},
    {"back_hover.png", 43, 40, Kind::Picture},
    {"forward.png", 43, 40, Kind::Picture},
    {"forward_hover.png", 43, 40, Kind::Picture},
    {"open.png", 43, 40, Kind::Picture},
    {"open_hover.png", 43, 40, Kind::Picture},
    {"minimize.png", 43, 40, Kind::Picture},
    {"minimize_hover.png", 43, 40, Kind::Picture},
    {"switch.png", 63, 22, Kind::Picture},
    {"switch_pressed.png", 63, 22, Kind::Picture},
    {"dot.png", 39, 39, Kind::Picture},
    {"dot_pressed.png", 39, 39, Kind::Picture},
    {"caption_plate.png", 142, 20, Kind::Picture},
    {"scale.png", 407, 34, Kind::Picture},
    {"volume_track.png", 597, 41, Kind::Picture},
    {"volume_thumb.png", 32, 18, Kind::Picture},
    {"position_track.png", 407, 41, Kind::Picture},
    {"position_thumb.png", 48, 34, Kind::Picture},
    {"emblem.png", 235, 164, Kind::Picture},
    {"icon16.png", 16, 16, Kind::Icon},
    {"icon22.png", 22, 22, Kind::Icon},
    {"icon24.png", 24, 24, Kind::Icon},
    {"icon32.png", 32, 32, Kind::Icon},
    {"icon48.png", 48, 48, Kind::Icon},
};

// The standard 16-colour palette, without its pure red, which no icon may use.
const std::set<QRgb> kVgaColours{
    qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
    qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(0, 255, 0),
    qRgb(255, 255, 0), qRgb(0, 0, 255),   qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255),
};

// Reads the PNG header by hand as well as decoding the picture, because the decoded image alone
// does not tell which colour type the file was stored in.
TEST(SkinCatalogue, EveryPictureHasItsSizeAndFormat) {
  for (const Entry& e : kCatalogue) {
    SCOPED_TRACE(e.file);
    QFile file(resource(e.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 26 bytes reach just past the colour type: 8 of signature, 4 of chunk length, 4 of chunk
    // name, 4 of width and 4 of height put the bit depth at offset 24 and the colour type at 25.
    const QByteArray header = file.read(26);
    ASSERT_EQ(header.size(), 26);
    ASSERT_TRUE(header.startsWith("\x89PNG\r\n\x1a\n"));
    // Plain char may be signed, so the byte goes through unsigned char to keep values from 128 up
    // from turning negative.
    const int bitDepth = static_cast<unsigned char>(header[24]);
    const int colourType = static_cast<unsigned char>(header[25]);

    const QImage image = picture(e.file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), e.width);
    EXPECT_EQ(image.height(), e.height);

    if (e.kind == Kind::Picture) {
      // 24 bits per pixel, no palette and no alpha channel.
      EXPECT_EQ(bitDepth, 8);
      EXPECT_EQ(colourType, 2);
      // Not implied by colour type 2: a PNG of that type can still name one colour as transparent,
      // and would then decode with an alpha channel.
      EXPECT_FALSE(image.hasAlphaChannel());
    } else {
      EXPECT_EQ(colourType, 3);  // palette
      EXPECT_EQ(image.format(), QImage::Format_Indexed8);
      // The fifteen colours in kVgaColours and the one masked entry add up to exactly this limit.
      EXPECT_LE(image.colorCount(), 16);
      int maskEntries = 0;
      for (const QRgb c : image.colorTable()) {
        // The colour stored under the masked entry is left unchecked, since it does not show.
        if (qAlpha(c) == 0) {
          ++maskEntries;
        } else {
          EXPECT_EQ(qAlpha(c), 255) << "the mask is on or off, never partly";
          EXPECT_TRUE(kVgaColours.contains(c)) << std::hex << c;
        }
      }
      // Exactly one: no masked entry would leave the corners opaque, and a second one would be a
      // duplicate.
      EXPECT_EQ(maskEntries, 1);
    }
  }
}

// At ratio 2 the pictures come from the twice as fine set, decoded by two threads.
TEST(SkinCatalogue, LoaderHandsOutEveryPictureUnderItsName) {
  // Ties each Skin member to its file name. Many pictures share one size, the buttons all being 43
  // by 40, so two members swapped by mistake show up in a pixel comparison but not in a size
  // check.
  const std::pair<QImage Skin::*, const char*> fields[] = {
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
  // Ratios 1 and 2 each have a set drawn for them, so the result can be compared exactly; ratios
  // in between are resampled and would not match any file.
  for (const auto& [ratio, suffix] : {std::pair(1.0, ".png"), std::pair(2.0, "@2x.png")}) {
    const Skin skin = Skin::load(ratio);
    for (const auto& [field, name] : fields) {
      const std::string file = std::string(name) + suffix;
      SCOPED_TRACE(file);
      ASSERT_FALSE((skin.*field).isNull());
      // Image equality covers size, format and pixels, so the loader must also arrive at the same
      // format as Qt's reader. It does not cover the device pixel ratio, which is why that has its
      // own check.
      EXPECT_EQ(skin.*field, picture(file));
      EXPECT_EQ((skin.*field).devicePixelRatio(), ratio);
    }
  }
}

// Trays and task bars ask for the icon at 16, 22, 24, 32 or 48 pixels; at each of them the
// program icon gives its own picture pixel for pixel, never another size scaled (a 32-pixel
// picture smoothed down to 22 turns the name into a blur).
TEST(SkinCatalogue, TheProgramIconHasAnUnscaledPictureForEverySizeAskedFor) {
  const QIcon icon = Skin::load().programIcon();
  for (const int size : {16, 22, 24, 32, 48}) {
    SCOPED_TRACE(size);
    // The file is a palette picture and the pixmap below is not. Images of different formats do
    // not compare equal, so both sides are brought to ARGB32 first.
    const QImage drawn =
        picture("icon" + std::to_string(size) + ".png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(size, size));
    // QIcon does not enlarge: without a picture of the asked size it would return a smaller one or
    // scale a larger one down. Either makes this comparison fail.
    EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32), drawn);
  }
}

// --- Pure red --------------------------------------------------------------------------------

struct RedEntry {
  const char* file;
  // Checked for every row, including those without a list of points.
  int count;
  std::vector<QPoint> exactly;  // when not empty: the red pixels, all of them
};

// Pictures with no row here must hold no key red at all. The table is built on first use and then
// kept, so the begin() and end() taken in separate calls belong to the same vector.
const std::vector<RedEntry>& redTable() {
  static const std::vector<RedEntry> table{
      {"background.png",
       10,
       {{0, 0}, {1, 0}, {437, 0}, {438, 0}, {439, 0}, {440, 0}, {439, 1}, {440, 1}, {440, 2}, {440, 143}}},
      {"scale.png",
       16,
       {{0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {4, 0},
        {5, 0},
        {6, 0},
        {0, 1},
        {1, 1},
        {2, 1},
        {3, 1},
        {0, 2},
        {1, 2},
        {1, 32},
        {1, 33},
        {2, 33}}},
      {"volume_track.png",
       12,
       {{0, 0},
        {1, 0},
        {0, 1},
        {596, 0},
        {595, 0},
        {596, 1},
        {0, 40},
        {1, 40},
        {0, 39},
        {596, 40},
        {595, 40},
        {596, 39}}},
      {"switch.png", 500, {}},
      {"switch_pressed.png", 596, {}},
      {"dot.png", 358, {}},
      {"dot_pressed.png", 360, {}},
  };
  return table;
}

TEST(SkinCatalogue, PureRedOnlyWhereTheTableSaysSo) {
  for (const Entry& e : kCatalogue) {
    SCOPED_TRACE(e.file);
    const QImage image = picture(e.file);
    std::vector<QPoint> red;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (isKey(image.pixel(x, y))) {
          red.push_back({x, y});
        }
      }
    }
    // Compares as std::string because the names are plain character pointers, and == on those
    // would compare addresses instead of text.
    const auto row = std::find_if(redTable().begin(), redTable().end(),
                                  [&](const RedEntry& r) { return std::string(r.file) == e.file; });
    if (row == redTable().end()) {
      // The message is put together only when the expectation fails. The list then has at least
      // one point, so front() is valid.
      EXPECT_TRUE(red.empty()) << red.size() << " red pixels, first at " << red.front().x() << ","
                               << red.front().y();
      continue;
    }
    EXPECT_EQ(static_cast<int>(red.size()), row->count);
    // Rows without a list stop at the count; for the switches and the dots the next test pins the
    // outline of the shape.
    if (!row->exactly.empty()) {
      // Orders by row, then by column, as the scan does. The table is free to list points
      // otherwise: volume_track names 596,0 before 595,0, which would fail an unsorted comparison.
      const auto order = [](const QPoint& a, const QPoint& b) {
        return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
      };
      std::vector<QPoint> expected = row->exactly;
      std::sort(expected.begin(), expected.end(), order);
      std::sort(red.begin(), red.end(), order);
      EXPECT_EQ(red, expected);
    }
  }
}

// Switches and dot are drawn without their bottom-left colour, which must be the key colour;
// what remains is the key, or the disc.
TEST(SkinCatalogue, TransparentPicturesKeepTheirShapeInsideTheRedField) {
  struct Case {
    const char* file;
    QRect drawn;  // bounding box of the pixels that are not red
  };
  // The switches leave a red margin on all sides of their 63 by 22 field, while the dots reach all
  // four edges of their 39 by 39 field.
  const Case cases[] = {
      {"switch.png", span(11, 2, 58, 20)},
      {"switch_pressed.png", span(11, 2, 57, 18)},
      {"dot.png", span(0, 0, 38, 38)},
      {"dot_pressed.png", span(0, 0, 38, 38)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QImage image = picture(c.file);
    EXPECT_TRUE(isKey(image.pixel(0, image.height() - 1)));
    EXPECT_EQ(describe(boundsOf(image, [](QRgb p) { return !isKey(p); })), describe(c.drawn));
  }
  // The dot's red lies only in the four corners outside the disc.
  for (const char* file : {"dot.png", "dot_pressed.png"}) {
    SCOPED_TRACE(file);
    const QImage image = picture(file);
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (isKey(image.pixel(x, y))) {
          // The disc's centre is 19,19. The corner 0,0 has a squared distance of 361 + 361 = 722,
          // above 324, and may be red; 19,1 has exactly 324 and may not.
          EXPECT_GT((x - 19) * (x - 19) + (y - 19) * (y - 19), 18 * 18) << x << "," << y;
        }
      }
    }
    // This pixel lies 19 from the centre, outside the radius the loop guards, so red here would
    // have passed the loop.
    EXPECT_EQ(image.pixel(19, 0), qRgb(0, 0, 0)) << "the disc's outline";
  }
}

// --- Buttons -------------------------------------------------------------------------------

constexpr const char* kButtons[] = {"play", "play_on", "pause", "pause_on", "stop",
                                    "back", "forward", "open",  "minimize"};

// Fixes the hover pictures completely from the default ones, which is why the tests of symbols,
// plates and colours look at default and lit pictures alone.
TEST(SkinCatalogue, HoverPictureIsTheDefaultMovedOnePixelRightAndDown) {
  for (const char* name : kButtons) {
    SCOPED_TRACE(name);
    const QImage normal = picture(std::string(name) + ".png");
    const QImage hover = picture(std::string(name) + "_hover.png");
    ASSERT_EQ(normal.size(), hover.size());
    int mismatches = 0;
    for (int y = 0; y < hover.height(); ++y) {
      for (int x = 0; x < hover.width(); ++x) {
        // The first row and column have no source pixel and are black; the test for them comes
        // first, so x - 1 and y - 1 stay in range. Pixel 5,7 of the hover picture must equal 4,6
        // of the default, and the default's last row and column drop out.
        const QRgb expected = (x == 0 || y == 0) ? qRgb(0, 0, 0) : normal.pixel(x - 1, y - 1);
        // Counted and reported once at the end, since a wrong shift could otherwise print up to 43
        // x 40 = 1720 failures.
        mismatches += hover.pixel(x, y) != expected;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(SkinCatalogue, LitPicturesDifferFromTheUnlitOnesOnlyInTheIndicatorBar) {
  // 19 by 4 pixels. The changes may fill less than this; the bar's colours are checked by the
  // swatches.
  const QRect bar = span(3, 4, 21, 7);
  const std::pair<const char*, const char*> pairs[] = {{"play.png", "play_on.png"},
                                                       {"pause.png", "pause_on.png"}};
  for (const auto& [unlitFile, litFile] : pairs) {
    SCOPED_TRACE(litFile);
    const QImage unlit = picture(unlitFile);
    const QImage lit = picture(litFile);
    QRect changed;
    for (int y = 0; y < lit.height(); ++y) {
      for (int x = 0; x < lit.width(); ++x) {
        if (lit.pixel(x, y) != unlit.pixel(x, y)) {
          changed = changed.united(QRect(x, y, 1, 1));
        }
      }
    }
    // Two identical pictures leave the box null, so a lit picture that does not light up fails
    // here.
    EXPECT_FALSE(changed.isNull());
    EXPECT_TRUE(bar.contains(changed)) << describe(changed);
  }
}

TEST(SkinCatalogue, LightSymbolPixelsSpanTheirExtents) {
  // The lit pictures repeat the extents of the unlit ones. This also requires the bar to stay
  // below isLight(), as a light bar would stretch the box up to row 4.
  const std::pair<const char*, QRect> cases[] = {
      {"play.png", span(16, 14, 30, 24)},     {"play_on.png", span(16, 14, 30, 24)},
      {"pause.png", span(15, 14, 27, 26)},    {"pause_on.png", span(15, 14, 27, 26)},
      {"stop.png", span(15, 14, 27, 26)},     {"back.png", span(5, 14, 34, 25)},
      {"forward.png", span(8, 15, 37, 26)},   {"open.png", span(4, 5, 38, 34)},
      {"minimize.png", span(19, 18, 23, 21)},
  };
  for (const auto& [file, extent] : cases) {
    SCOPED_TRACE(file);
    EXPECT_EQ(describe(boundsOf(picture(file), isLight)), describe(extent));
  }
}

// The plate is identical in all nine buttons along its rim, where no symbol, band or indicator
// reaches.
TEST(SkinCatalogue, ButtonsShareOnePlate) {
  const QImage stop = picture("stop.png");
  // Top three rows, left two columns, bottom three rows and right two columns of the 43 by 40
  // button. The strips overlap in the corners, where pixels are simply compared twice.
  const QRect plateOnly[] = {span(0, 0, 42, 2), span(0, 0, 1, 39), span(0, 37, 42, 39), span(41, 0, 42, 39)};
  for (const char* name : kButtons) {
    SCOPED_TRACE(name);
    const QImage button = picture(std::string(name) + ".png");
    for (const QRect& r : plateOnly) {
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
          // Of the four strips only the left one enters this region, in columns 0 and 1 of rows 3
          // to 8, so 12 pixels per button are left out.
          const bool underBar = x <= 22 && y >= 3 && y <= 8;
          if (!underBar) {
            // Stops the whole test at the first differing pixel, because a shifted plate would
            // differ nearly everywhere.
            ASSERT_EQ(button.pixel(x, y), stop.pixel(x, y)) << x << "," << y;
          }
        }
      }
    }
  }
}

// --- Colours -----------------------------------------------------------------------------

struct Swatch {
  const char* what;
  const char* file;
  // Both ends are included. The area must lie inside the picture and hold at least one pixel,
  // since the sums are divided by the pixel count.
  QRect area;
  int r, g, b;    // the described colour
  int tolerance;  // per channel, for the area's mean
};

// One part may be measured more than once to catch its shading: the green bar's centre row
// averages 134, 255, 0, while the whole bar with its darker rows averages 94, 210, 5.
const Swatch kSwatches[] = {
    {"metal at the left edge", "background.png", span(1, 2, 3, 142), 112, 119, 122, 10},
    {"metal at the right edge", "background.png", span(436, 4, 438, 142), 203, 206, 212, 10},
    {"plate", "play.png", span(3, 12, 8, 31), 96, 69, 60, 6},
    {"plate top row", "stop.png", span(0, 0, 42, 0), 72, 72, 71, 3},
    {"plate line under the top row", "stop.png", span(1, 1, 41, 1), 74, 57, 52, 3},
    {"plate left column", "stop.png", span(0, 2, 0, 38), 57, 43, 40, 3},
    {"plate right column", "stop.png", span(42, 1, 42, 39), 41, 26, 26, 3},
    {"plate bottom row", "stop.png", span(0, 39, 41, 39), 36, 30, 30, 3},
    {"stop face", "stop.png", span(16, 15, 26, 25), 205, 207, 199, 14},
    {"minimize square", "minimize.png", span(19, 18, 23, 21), 221, 225, 218, 12},
    {"cassette line", "open.png", span(10, 5, 30, 5), 235, 232, 227, 3},
    {"unlit bar centre", "play.png", span(4, 5, 20, 5), 150, 138, 124, 6},
    {"unlit bar lower rows", "pause.png", span(4, 6, 20, 7), 96, 92, 88, 8},
    {"green bar centre", "play_on.png", span(4, 5, 20, 5), 134, 255, 0, 6},
    {"green bar", "play_on.png", span(3, 4, 21, 7), 94, 210, 5, 15},
    {"orange bar centre", "pause_on.png", span(4, 5, 20, 5), 255, 136, 8, 6},
    {"raised key top face", "switch.png", span(20, 3, 50, 7), 80, 65, 50, 8},
    {"raised key front, top", "switch.png", span(20, 8, 50, 8), 193, 185, 153, 8},
    {"raised key front, bottom", "switch.png", span(20, 16, 50, 16), 131, 131, 130, 8},
    {"raised key shadow", "switch.png", span(20, 17, 50, 18), 45, 36, 35, 10},
    {"pressed key front", "switch_pressed.png", span(20, 5, 50, 14), 201, 203, 178, 12},
    {"dot disc", "dot.png", span(4, 16, 7, 22), 147, 83, 72, 15},
    {"caption field", "caption_plate.png", span(64, 3, 67, 16), 198, 140, 123, 6},
    {"caption outline", "caption_plate.png", span(0, 0, 69, 0), 0, 64, 64, 0},
    {"caption letters", "caption_plate.png", span(85, 4, 86, 14), 113, 106, 100, 10},
    {"scale bar, left", "scale.png", span(3, 1, 10, 28), 201, 204, 209, 10},
    {"scale bar, right", "scale.png", span(395, 1, 405, 28), 103, 108, 112, 10},
    {"volume tube, right", "volume_track.png", span(560, 9, 590, 32), 239, 237, 244, 10},
    {"volume tube, left", "volume_track.png", span(3, 9, 8, 32), 150, 157, 166, 15},
    {"volume tube, top row", "volume_track.png", span(10, 0, 580, 0), 42, 45, 75, 4},
    {"volume tube, bottom row", "volume_track.png", span(10, 40, 580, 40), 42, 45, 75, 4},
    {"volume tube, ends", "volume_track.png", span(0, 3, 2, 37), 50, 52, 66, 5},
    {"volume sleeve, cream", "volume_thumb.png", span(1, 4, 6, 12), 246, 236, 205, 15},
    {"volume sleeve, navy", "volume_thumb.png", span(0, 0, 15, 1), 44, 44, 77, 5},
    {"position track", "position_track.png", span(2, 4, 19, 30), 95, 91, 87, 8},
    {"position track rim", "position_track.png", span(2, 33, 400, 36), 141, 141, 133, 6},
    {"position track lower edge", "position_track.png", span(2, 38, 400, 40), 113, 75, 59, 6},
    {"position track left column", "position_track.png", span(0, 0, 0, 40), 155, 110, 88, 3},
    {"knob white bar", "position_thumb.png", span(9, 18, 18, 19), 246, 246, 244, 6},
};

// Compares the mean of an area rather than single pixels, so grain in the drawing evens out while
// a wrong shade still shows.
TEST(SkinCatalogue, AreasHaveTheirDescribedColours) {
  for (const Swatch& s : kSwatches) {
    SCOPED_TRACE(s.what);
    const QImage image = picture(s.file);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = s.area.top(); y <= s.area.bottom(); ++y) {
      for (int x = s.area.left(); x <= s.area.right(); ++x) {
        const QRgb c = image.pixel(x, y);
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
        ++n;
      }
    }
    // The described colours are whole numbers, so half a step is allowed on top. With tolerance 0,
    // as for the caption outline, a mean of 64.4 still passes for 64 and 65 does not.
    EXPECT_NEAR(r / n, s.r, s.tolerance + 0.5);
    EXPECT_NEAR(g / n, s.g, s.tolerance + 0.5);
    EXPECT_NEAR(b / n, s.b, s.tolerance + 0.5);
  }
}

// --- Panel pieces ---------------------------------------------------------------------------

TEST(SkinCatalogue, DotBallsLieWhereDescribed) {
  const auto blue = [](QRgb c) { return qBlue(c) > qRed(c) + 30; };
  // The key has to be excluded by name because 255, 0, 0 meets both margins. The disc stays out by
  // itself: its 147 is not above 83 + 80 = 163.
  const auto red = [](QRgb c) { return !isKey(c) && qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80; };
  EXPECT_EQ(describe(boundsOf(picture("dot.png"), blue)), describe(span(12, 9, 30, 28)));
  EXPECT_EQ(describe(boundsOf(picture("dot_pressed.png"), red)), describe(span(9, 11, 28, 26)));
  // Each ball carries a small white highlight at its upper left.
  for (const char* file : {"dot.png", "dot_pressed.png"}) {
    // The bounding box covers all near-white pixels together, so one stray white pixel elsewhere
    // would enlarge it and fail the area limit below.
    const QRect glint = boundsOf(picture(file), [](QRgb c) {
      return std::min({qRed(c), qGreen(c), qBlue(c)}) > 225;
    });
    EXPECT_FALSE(glint.isNull()) << file;
    // Limits the area of the box: 3 by 5 passes, 4 by 4 does not.
    EXPECT_LT(glint.width() * glint.height(), 16) << file;
    // Column and row 19 are the middle of the 39-pixel picture, so the highlight's centre must lie
    // left of and above it.
    EXPECT_LT(glint.center().x(), 19) << file;
    EXPECT_LT(glint.center().y(), 19) << file;
  }
}

TEST(SkinCatalogue, CaptionWordsStandInTheirBoxes) {
  const QImage plate = picture("caption_plate.png");
  // Finds the dark lettering by its brightest channel: the letters' 113, 106, 100 are ink, the
  // field's 198, 140, 123 is not. The outline's 0, 64, 64 would count as ink too, so the first and
  // last rows are skipped here and the callers pass columns inside the outline.
  const auto ink = [&](int left, int right) {
    QRect box;
    for (int y = 1; y < 19; ++y) {
      for (int x = left; x <= right; ++x) {
        if (std::max({qRed(plate.pixel(x, y)), qGreen(plate.pixel(x, y)), qBlue(plate.pixel(x, y))}) < 170) {
          box = box.united(QRect(x, y, 1, 1));
        }
      }
    }
    return box;
  };
  const QRect volume = ink(1, 68);
  const QRect level = ink(73, 140);
  EXPECT_EQ(volume.left(), 5);
  EXPECT_EQ(level.left(), 85);
  for (const QRect& word : {volume, level}) {
    EXPECT_EQ(word.top(), 4);
    EXPECT_EQ(word.bottom(), 14);
  }
  EXPECT_GT(volume.width(), level.width()) << "six letters against five";
  for (const int x : {70, 71}) {
    EXPECT_EQ(qRed(plate.pixel(x, 10)), qGreen(plate.pixel(x, 10))) << "a grey gap between the boxes";
  }
}

TEST(SkinCatalogue, ScaleNumeralsStandAtTheirCentres) {
  const QImage scale = picture("scale.png");
  // The limit of 90 lies below the bar's darkest end, whose mean is about 103, 108, 112, so the
  // shading from left to right does not count as a numeral.
  const auto dark = [&](int x, int y) {
    const QRgb c = scale.pixel(x, y);
    return std::max({qRed(c), qGreen(c), qBlue(c)}) < 90;
  };
  // The distances vary between 29 and 32 pixels, so the centres are listed rather than calculated
  // from a step.
  constexpr int centres[] = {22, 53, 84, 115, 145, 176, 207, 237, 269, 300, 329};
  for (const int centre : centres) {
    SCOPED_TRACE(centre);
    QRect numeral;
    for (int y = 2; y <= 27; ++y) {
      // 17 columns around the centre. The closest centres are 29 apart, so a window cannot pick up
      // the neighbouring numeral: the last begins at 321, the one before ends at 308.
      for (int x = centre - 8; x <= centre + 8; ++x) {
        if (dark(x, y)) {
          numeral = numeral.united(QRect(x, y, 1, 1));
        }
      }
    }
    ASSERT_FALSE(numeral.isNull());
    // Dividing by 2.0 keeps half pixels: a numeral in columns 15 to 28 has its centre at 21.5,
    // which is close enough to 22.
    EXPECT_NEAR((numeral.left() + numeral.right()) / 2.0, centre, 1.0);
  }
  // The bar right of the 10 is empty.
  for (int y = 2; y <= 27; ++y) {
    // Begins right of the last numeral's window, which ends at column 337.
    for (int x = 340; x < scale.width(); ++x) {
      ASSERT_FALSE(dark(x, y)) << x << "," << y;
    }
  }
}

TEST(SkinCatalogue, PositionTrackTicks) {
  const QImage track = picture("position_track.png");
  // The first eleven ticks are 30 or 31 pixels apart; the last stands alone at 395, 71 pixels
  // further on.
  constexpr int ticks[] = {21, 51, 81, 111, 142, 173, 203, 233, 263, 294, 324, 395};
  for (const int x : ticks) {
    EXPECT_TRUE(isLight(track.pixel(x, 16))) << x;
    // Three columns to the right the track must be dark again, otherwise a light stripe along the
    // whole row would pass as ticks. The farthest probe, 398, is still inside the 407 columns.
    EXPECT_FALSE(isLight(track.pixel(x + 3, 16))) << x + 3;
  }
}

TEST(SkinCatalogue, ThumbFramesLookAlike) {
  const QImage volume = picture("volume_thumb.png");
  int largest = 0;
  int differing = 0;
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QRgb a = volume.pixel(x, y);
      // The second frame begins 16 columns to the right, so the same x and y are compared in both
      // frames.
      const QRgb b = volume.pixel(x + 16, y);
      // The largest difference among the three channels, so a shift in one colour is not averaged
      // away.
      const int d = std::max(
          {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      largest = std::max(largest, d);
      differing += d > 0;
      if (d > 0) {
        EXPECT_TRUE(y < 2 || y >= 16) << "only the navy rims differ: " << x << "," << y;
      }
    }
  }
  // The frames must differ somewhere, but by no more than 4 steps in a channel. Exact equality
  // would fail here, unlike for the position thumb below.
  EXPECT_GT(differing, 0);
  EXPECT_LE(largest, 4);

  const QImage position = picture("position_thumb.png");
  EXPECT_EQ(position.copy(0, 0, 24, 34), position.copy(24, 0, 24, 34));
}

TEST(SkinCatalogue, EmblemIsAGreenFigureInsideItsBox) {
  const QImage emblem = picture("emblem.png");
  // Anything but exact white is ink, even a faint grey, so a single off-white pixel outside the
  // figure would widen the box and fail the containment check.
  const QRect ink = boundsOf(emblem, [](QRgb c) { return c != qRgb(255, 255, 255); });
  ASSERT_FALSE(ink.isNull());
  EXPECT_TRUE(span(37, 55, 182, 132).contains(ink)) << describe(ink);
  // Most of the figure is green, with dark body and light highlights both present.
  int green = 0;
  int dark = 0;
  int light = 0;
  for (int y = ink.top(); y <= ink.bottom(); ++y) {
    for (int x = ink.left(); x <= ink.right(); ++x) {
      const QRgb c = emblem.pixel(x, y);
      if (qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40) {
        ++green;
        // Dark and light are counted among the green pixels only; those with a green value from
        // 100 to 190 fall into neither group.
        dark += qGreen(c) < 100;
        light += qGreen(c) > 190;
      }
    }
  }
  EXPECT_GT(green, 2000);
  EXPECT_GT(dark, 100);
  EXPECT_GT(light, 20);
  // The figure stands on legs: green in the rows well below the body, but only a few pixels wide.
  int legPixels = 0;
  // Row 110 lies within the figure's permitted rows, 55 to 132. Between 2 and 11 green pixels may
  // stand in it: none would mean no legs, and many would mean the body reaches down that far.
  for (int x = ink.left(); x <= ink.right(); ++x) {
    const QRgb c = emblem.pixel(x, 110);
    legPixels += qGreen(c) > qRed(c) + 40;
  }
  EXPECT_GT(legPixels, 1);
  EXPECT_LT(legPixels, 12);
}

// --- Icons -------------------------------------------------------------------------------

TEST(SkinCatalogue, IconsAreWhiteSquaresWithCheckeredFramesAndMaskedCorners) {
  struct Case {
    const char* file;
    int size;
    int cornerRun;  // masked pixels per corner: the corner and its neighbours along the edges
    // The two colours that take turns along the frame: two greens on the small icons, green and
    // grey on 32 and 48.
    QRgb checkerA, checkerB;
  };
  const Case cases[] = {
      {"icon16.png", 16, 1, qRgb(0, 255, 0), qRgb(0, 128, 0)},
      {"icon22.png", 22, 1, qRgb(0, 255, 0), qRgb(0, 128, 0)},
      {"icon24.png", 24, 1, qRgb(0, 255, 0), qRgb(0, 128, 0)},
      {"icon32.png", 32, 2, qRgb(0, 128, 0), qRgb(128, 128, 128)},
      {"icon48.png", 48, 3, qRgb(0, 128, 0), qRgb(128, 128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QImage icon = picture(c.file);
    int masked = 0;
    int white = 0;
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const QRgb p = icon.pixel(x, y);
        // Steps along both axes to the nearest corner. On the 32-pixel icon 31,1 gives 0 + 1 = 1,
        // which is below the corner run of 2, so that pixel is masked.
        const int fromCorner = std::min(x, c.size - 1 - x) + std::min(y, c.size - 1 - y);
        // Works both ways: a masked pixel outside the corners fails just as an opaque one inside
        // them does.
        EXPECT_EQ(qAlpha(p) == 0, fromCorner < c.cornerRun) << x << "," << y;
        masked += qAlpha(p) == 0;
        white += p == qRgb(255, 255, 255);
        EXPECT_FALSE(isKey(p));
        // The checker is looked for on the top and left edges, past the masked corners.
        if ((x == 0 || y == 0) && fromCorner >= c.cornerRun) {
          EXPECT_TRUE(p == c.checkerA || p == c.checkerB) << x << "," << y;
          // The neighbour must be unmasked too, or the pair would straddle the corner. On the
          // 32-pixel icon x = 28 is the last one compared, with 29; for x = 29 the neighbour 30 is
          // already masked.
          if (x + 1 < c.size && y == 0 && std::min(x + 1, c.size - 2 - x) >= c.cornerRun) {
            EXPECT_NE(p, icon.pixel(x + 1, y)) << "a checker alternates";
          }
        }
      }
    }
    // Each corner is a triangle of 1 + 2 + ... pixels: a run of 1 masks 4 in all, a run of 2 masks
    // 12 and a run of 3 masks 24.
    EXPECT_EQ(masked, 4 * c.cornerRun * (c.cornerRun + 1) / 2);
    EXPECT_GT(white, c.size * c.size / 3) << "a white square";
  }
}

// The large icons are installed into the desktop's icon theme and not embedded, so they are
// read from the source tree.
TEST(SkinCatalogue, LargeIconsShowTheBirdOnARoundedTileWithSmoothEdges) {
  for (const int size : {64, 128, 256}) {
    SCOPED_TRACE(size);
    // QUORVI_SKIN_DIR has to be a string literal, as it is joined with the file name at compile
    // time. The source tree must still be at that place when the test runs.
    const QString path = QStringLiteral(QUORVI_SKIN_DIR "/icon%1.png").arg(size);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray header = file.read(26);
    ASSERT_EQ(header.size(), 26);
    EXPECT_EQ(static_cast<unsigned char>(header[24]), 8);
    EXPECT_EQ(static_cast<unsigned char>(header[25]), 6) << "truecolour with alpha";
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(size, size));

    // The corners lie outside the rounded tile; its middle is opaque.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
      EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    // The tile's edge is anti-aliased: some pixels are partly covered.
    int partial = 0;
    int green = 0;
    int white = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb c = icon.pixel(x, y);
        partial += qAlpha(c) > 0 && qAlpha(c) < 255;
        // Blended edge pixels are left out, so the green and white counts rest on fully opaque
        // colours.
        if (qAlpha(c) == 255) {
          green += qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40;
          white += std::min({qRed(c), qGreen(c), qBlue(c)}) > 245;
          EXPECT_FALSE(isKey(c));
        }
      }
    }
    EXPECT_GT(partial, 0);
    // Scales with the icon: at 64 pixels more than 1365 of the 4096 must be white and more than
    // 341 green.
    EXPECT_GT(white, size * size / 3) << "a white tile";
    EXPECT_GT(green, size * size / 12) << "the green bird and rim";
    // The rim is green along the middle of every side.
    const int inset = size / 32 + 1;
    // The inset grows with the icon, 3, 5 and 9 pixels for the three sizes, to stay on the rim. At
    // 64 the probes are 32,3 and 3,32 and, opposite them, 32,60 and 60,32.
    for (const QPoint rim : {QPoint(size / 2, inset), QPoint(inset, size / 2),
                             QPoint(size / 2, size - 1 - inset), QPoint(size - 1 - inset, size / 2)}) {
      const QRgb c = icon.pixel(rim);
      EXPECT_TRUE(qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40) << rim.x() << "," << rim.y();
    }
  }
}

}  // namespace
