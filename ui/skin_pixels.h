// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

// The 1x skin pictures as the program carries them: their decoded pixels, converted from the
// committed PNG files when the program is built (skin/pixels_from_png.cpp) and embedded without
// compression. A picture is then read at start-up without inflating anything: the image is the
// embedded bytes themselves, mapped from the program file.
//
// Layout: a 16-byte header of four 32-bit words in the machine's byte order (the magic word,
// width, height, QImage format: RGB32 or ARGB32), then the rows, top first, of width 32-bit
// pixels each (QImage's 0xAARRGGBB words, in the same byte order). The pixels are written on
// the machine that builds the program, for that machine.
namespace skin_pixels {

inline constexpr quint32 kMagic = 0x58505651;  // "QVPX" in a little-endian file
inline constexpr qsizetype kHeaderBytes = 16;

// `image`'s pixels in the layout above, as RGB32 (opaque) or ARGB32 (not premultiplied); empty
// for a null image or one of any other format.
QByteArray encode(const QImage& image);

// The picture held in `size` bytes at `data`: an image that reads them where they are (they
// must outlive it), or a copy where they are not aligned for 32-bit pixels. Null where the
// bytes are not one whole picture in the layout above.
QImage picture(const uchar* data, qsizetype size);

}  // namespace skin_pixels
