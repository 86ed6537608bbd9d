// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint8_t kDepth = 24;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

SharedImage::~SharedImage() {
  forget();
}

void SharedImage::forget() {
  for (Segment& segment : segments_) {
    if (segment.memory != nullptr) {
      shmdt(segment.memory);
    }
    segment = Segment{};
  }
}

bool SharedImage::usable(xcb_connection_t* connection) {
  if (connection != connection_) {
    release();
    connection_ = connection;
    support_ = Support::Unknown;
  }
  if (support_ == Support::Unknown) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    support_ = extension != nullptr && extension->present != 0 ? Support::Yes : Support::No;
  }
  return support_ == Support::Yes;
}

// A private System V segment, attached read-only by the server. It is marked for removal as soon
// as the server has attached it, so it goes away with the program however the program ends.
bool SharedImage::attach(Segment& segment, std::size_t size) {
  detach(segment);
  const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmId < 0) {
    return false;
  }
  void* memory = shmat(shmId, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(shmId, IPC_RMID, nullptr);
    return false;
  }
  const std::uint32_t id = xcb_generate_id(connection_);
  // The one round trip per segment: a server on another machine cannot attach it.
  const ReplyPtr<xcb_generic_error_t> error(
      xcb_request_check(connection_, xcb_shm_attach_checked(connection_, id, std::uint32_t(shmId), 1)),
      &std::free);
  shmctl(shmId, IPC_RMID, nullptr);
  if (error != nullptr) {
    shmdt(memory);
    return false;
  }
  segment.id = id;
  segment.memory = static_cast<std::uint8_t*>(memory);
  segment.size = size;
  segment.waiting = false;
  return true;
}

void SharedImage::awaitLastPut(Segment& segment) {
  if (segment.waiting) {
    xcb_get_input_focus_cookie_t cookie{segment.pendingReply};
    std::free(xcb_get_input_focus_reply(connection_, cookie, nullptr));
    segment.waiting = false;
  }
}

void SharedImage::detach(Segment& segment) {
  if (segment.id == 0) {
    return;
  }
  awaitLastPut(segment);
  xcb_shm_detach(connection_, segment.id);
  shmdt(segment.memory);
  segment = Segment{};
}

void SharedImage::release() {
  for (Segment& segment : segments_) {
    detach(segment);
  }
  if (connection_ != nullptr) {
    xcb_flush(connection_);
  }
}

bool SharedImage::put(xcb_connection_t* connection, std::uint32_t drawable, std::uint32_t gc,
                      const QImage& frame, QPoint at) {
  if (!usable(connection)) {
    return false;
  }
  const std::size_t rowBytes = std::size_t(frame.width()) * 4;
  const std::size_t bytes = rowBytes * std::size_t(frame.height());
  Segment& segment = segments_[next_];
  if (segment.size < bytes) {
    if (!attach(segment, bytes)) {
      // Shared memory cannot be used here (a remote server, no segments left): from now on
      // the pixels go in the request.
      release();
      support_ = Support::No;
      return false;
    }
  }
  awaitLastPut(segment);
  for (int y = 0; y < frame.height(); ++y) {
    std::memcpy(segment.memory + std::size_t(y) * rowBytes, frame.constScanLine(y), rowBytes);
  }
  xcb_shm_put_image(connection, drawable, gc, std::uint16_t(frame.width()), std::uint16_t(frame.height()), 0,
                    0, std::uint16_t(frame.width()), std::uint16_t(frame.height()), std::int16_t(at.x()),
                    std::int16_t(at.y()), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.id, 0);
  segment.pendingReply = xcb_get_input_focus(connection).sequence;
  segment.waiting = true;
  next_ = (next_ + 1) % segments_.size();
  return true;
}
