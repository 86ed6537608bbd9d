// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>

struct xcb_connection_t;

// Pictures for an X server through shared memory (the MIT-SHM extension): the picture is written
// into a segment the server has attached, and the put request carries only its place, so the
// pixels are not copied through the socket. Only where the server offers the extension and can
// attach our segments (it runs on this machine); elsewhere put() returns false and the caller
// sends the pixels in the request as before.
//
// Two segments take turns. A segment is written again only once the server has done the put that
// read it: after each put a cheap request whose reply can only come after the put was done goes
// out, and that reply is awaited before the segment's next use (at 100 frames a second it has
// always long arrived).
class SharedImage {
 public:
  SharedImage() = default;
  // Frees the memory only: the owner calls release() while the connection is open.
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // Puts `frame` (Format_RGB32, a 24-bit drawable with 32 bits per pixel) at `at` in `drawable`
  // with `gc`, leaving the flush to the caller. Returns false, having sent nothing, where shared
  // memory cannot be used.
  bool put(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc, const QImage& frame,
           QPoint at);

  // Detaches and frees the segments (the connection must still be open).
  void release();
  // Frees the segments without a word to the server, whose connection has gone.
  void forget();

 private:
  struct Segment {
    std::uint32_t id = 0;  // the server's name for it; 0 when none is attached
    std::uint8_t* memory = nullptr;
    std::size_t size = 0;
    unsigned int pendingReply = 0;  // the sequence of the reply that says the last put was done
    bool waiting = false;
  };

  bool usable(xcb_connection_t* connection);
  bool attach(Segment& segment, std::size_t size);
  void detach(Segment& segment);
  void awaitLastPut(Segment& segment);

  xcb_connection_t* connection_ = nullptr;
  enum class Support { Unknown, Yes, No } support_ = Support::Unknown;
  std::array<Segment, 2> segments_{};
  std::size_t next_ = 0;
};
