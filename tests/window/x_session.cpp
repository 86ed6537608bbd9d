// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/window/x_session.h"

#include <xcb/xcb.h>
#include <QProcessEnvironment>
#include <cstdlib>

namespace {

constexpr int kXdotoolTimeoutMs = 10000;
// Twice the 400 ms double-click interval named in clickAt. It is counted between the starts of two
// clickAt calls, not between the button presses, so differing xdotool start-up times eat into the
// margin.
constexpr qint64 kClickGapMs = 800;
// Limits the wait for the watcher program in MapLog as well as the one for the window manager.
constexpr int kWmStartMs = 10000;

QProcessEnvironment onDisplay(const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  return env;
}

// Asks the process to end and gives it 3 s before killing it. The wait after the kill lets the
// process be reaped before its QProcess is destroyed.
void stop(QProcess& process) {
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished();
  }
}

}  // namespace

// The libxcb entry points used here, resolved from libxcb.so.1.
struct XScreenReader::Api {
  // decltype takes each signature from the xcb header without calling the function, so these uses
  // need no libxcb at link time.
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) hasError = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  decltype(&xcb_get_setup) getSetup = nullptr;
  decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
  decltype(&xcb_get_image) getImage = nullptr;
  decltype(&xcb_get_image_reply) getImageReply = nullptr;
  decltype(&xcb_get_image_data) imageData = nullptr;
  decltype(&xcb_get_image_data_length) imageDataLength = nullptr;
  decltype(&xcb_change_window_attributes_checked) changeAttributes = nullptr;
  decltype(&xcb_clear_area_checked) clearArea = nullptr;
  decltype(&xcb_request_check) check = nullptr;

  // A symbol the library lacks leaves its pointer null. Nothing is reported here, so complete()
  // has to be asked before the first call.
  explicit Api(QLibrary& lib) {
    resolve(lib, connect, "xcb_connect");
    resolve(lib, hasError, "xcb_connection_has_error");
    resolve(lib, disconnect, "xcb_disconnect");
    resolve(lib, getSetup, "xcb_get_setup");
    resolve(lib, rootsIterator, "xcb_setup_roots_iterator");
    resolve(lib, getImage, "xcb_get_image");
    resolve(lib, getImageReply, "xcb_get_image_reply");
    resolve(lib, imageData, "xcb_get_image_data");
    resolve(lib, imageDataLength, "xcb_get_image_data_length");
    resolve(lib, changeAttributes, "xcb_change_window_attributes_checked");
    resolve(lib, clearArea, "xcb_clear_area_checked");
    resolve(lib, check, "xcb_request_check");
  }
  // A newly added entry point must be listed here too, or a library without it would pass and the
  // call would go through a null pointer.
  bool complete() const {
    return connect && hasError && disconnect && getSetup && rootsIterator && getImage && getImageReply &&
           imageData && imageDataLength && changeAttributes && clearArea && check;
  }

 private:
  // F is deduced from the field passed in, so the cast always matches that field's declared type.
  template <typename F>
  static void resolve(QLibrary& lib, F& f, const char* name) {
    f = reinterpret_cast<F>(lib.resolve(name));
  }
};

// connection_ is set only on the last line, after every check has passed. Each early return leaves
// the reader unconnected, and read() and paintDesktop() then give a null image and false.
XScreenReader::XScreenReader(const QString& display) : xcb_(QStringLiteral("xcb"), 1) {
  if (!xcb_.load()) {
    return;
  }
  api_ = std::make_unique<Api>(xcb_);
  const Api& api = *api_;
  if (!api.complete()) {
    return;
  }
  int screenNumber = 0;
  xcb_connection_t* c = api.connect(display.toLatin1().constData(), &screenNumber);
  if (c == nullptr || api.hasError(c) != 0) {
    // xcb_connect reports failure through a connection object in an error state, which still has
    // to be disconnected to be freed.
    if (c != nullptr) {
      api.disconnect(c);
    }
    return;
  }
  xcb_screen_iterator_t it = api.rootsIterator(api.getSetup(c));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
    --it.rem;
    ++it.data;
  }
  // A 24-bit root: its pixels come as 32-bit words, blue in the low byte, as in QImage::RGB32.
  if (it.rem == 0 || it.data->root_depth != 24) {
    // The destructor only closes connection_, which is not set yet, so this connection has to be
    // closed here.
    api.disconnect(c);
    return;
  }
  root_ = it.data->root;
  connection_ = c;
}

// A set connection_ implies that api_ exists and is complete, so api_ needs no check of its own.
XScreenReader::~XScreenReader() {
  if (connection_ != nullptr) {
    api_->disconnect(connection_);
  }
}

// Reads from the root window, so the image holds whatever windows are visible in the area. The
// area must lie within the screen: the server refuses one that reaches past it, there is no reply,
// and the result is a null image.
QImage XScreenReader::read(const QRect& area) const {
  if (connection_ == nullptr || area.isEmpty()) {
    return {};
  }
  const Api& api = *api_;
  const xcb_get_image_cookie_t cookie =
      api.getImage(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x()),
                   static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                   static_cast<uint16_t>(area.height()), ~0u);
  xcb_get_image_reply_t* reply = api.getImageReply(connection_, cookie, nullptr);
  if (reply == nullptr) {
    return {};
  }
  QImage image;
  const int bytes = api.imageDataLength(reply);
  // Four bytes per pixel without row padding: an area of 443 × 243 must give 430596 bytes. Any
  // other size or depth yields a null image.
  if (reply->depth == 24 && bytes == area.width() * area.height() * 4) {
    // This QImage only borrows the reply's memory. copy() makes the pixels its own before the
    // reply is freed below.
    image = QImage(api.imageData(reply), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                .copy();
  }
  std::free(reply);
  return image;
}

bool XScreenReader::paintDesktop(QRgb colour) const {
  if (connection_ == nullptr) {
    return false;
  }
  const Api& api = *api_;
  // A 24-bit TrueColor root takes the colour as its pixel value.
  const uint32_t pixel = colour & RGB_MASK;
  // The check waits for the server's answer, so an error is known here. The new background pixel
  // alone does not repaint what is already on screen.
  xcb_generic_error_t* error =
      api.check(connection_, api.changeAttributes(connection_, root_, XCB_CW_BACK_PIXEL, &pixel));
  if (error == nullptr) {
    // Zero width and height mean up to the window's far edges, so the whole root is cleared to the
    // new background.
    error = api.check(connection_, api.clearArea(connection_, 0, root_, 0, 0, 0, 0));
  }
  const bool taken = error == nullptr;
  std::free(error);
  return taken;
}

QString quorviProgram() {
  return QStringLiteral(QUORVI_BINARY_PATH);
}

QuorviSession::QuorviSession(const XvfbServer& x, const QStringList& arguments,
                             const QProcessEnvironment& environment, const QString& program)
    : screen(x.display()), display_(x.display()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("QUORVI_AUDIO_OUTPUT"), QStringLiteral("null"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Off every session bus: a Quorvi running on the desktop's would take the file.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  // Applied last, so the caller's entries win over the settings above.
  for (const QString& name : environment.keys()) {
    env.insert(name, environment.value(name));
  }
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  // Returns without waiting for the program; callers use process.waitForStarted() to learn whether
  // it came up.
  process.start(program, arguments);
}

QuorviSession::~QuorviSession() {
  process.kill();
  process.waitForFinished();
}

// Blocks until xdotool has exited, so the whole chain of commands in one call has been issued on
// return. A failed start, a timeout, a crash and a non-zero exit code all give false; output is
// filled in even then.
bool QuorviSession::xdotool(const QStringList& arguments, QString* output) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral("xdotool"), arguments);
  const bool ok = tool.waitForFinished(kXdotoolTimeoutMs) && tool.exitStatus() == QProcess::NormalExit &&
                  tool.exitCode() == 0;
  if (output != nullptr) {
    *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
  }
  return ok;
}

bool QuorviSession::clickAt(QPoint p, QPoint restAt) {
  // Two clicks on one spot within the double-click interval (Qt's default: 400 ms) would make
  // the second a double-click, whose release is no click.
  if (lastClick_.isValid() && lastClick_.elapsed() < kClickGapMs) {
    QThread::msleep(static_cast<unsigned long>(kClickGapMs - lastClick_.elapsed()));
  }
  lastClick_.start();
  return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                  QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                  QString::number(restAt.x()), QString::number(restAt.y())});
}

// Goes by way of a point 40 right of and 30 above the start, so the button is held over two
// separate moves. A drag from (642, 295) to (760, 400) passes (682, 265).
bool QuorviSession::dragWithLeftButton(QPoint from, QPoint to) {
  return xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                  QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                  QString::number(from.x() + 40), QString::number(from.y() - 30), QStringLiteral("mousemove"),
                  QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"),
                  QStringLiteral("1")});
}

// The caller owns source, so the dragging program outlives this call. True means that xdotool ran
// the gesture, not that the target accepted the drop.
bool QuorviSession::dropFromAnotherProgram(QProcess& source, const QString& address, QPoint target) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  source.setProcessEnvironment(env);
  source.start(QStringLiteral(QUORVI_DRAG_SOURCE_PATH), {address});
  if (!source.waitForStarted()) {
    return false;
  }
  // Ends on a full line, or when 10 s pass without output or the program ends; readLine() below
  // then does not give "ready".
  while (!source.canReadLine() && source.waitForReadyRead(10000)) {
  }
  if (source.readLine().trimmed() != "ready") {
    return false;
  }
  const auto at = [](QPoint p) {
    return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
  };
  QStringList gesture = at({50, 50});
  gesture << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
          << QStringLiteral("0.2");
  // The pauses give both programs time to exchange their drag messages before the release. They
  // add up to 0.2 + 5 × 0.3 = 1.7 s, which must stay below kXdotoolTimeoutMs.
  for (const QPoint& p :
       {QPoint(60, 60), QPoint(120, 120), QPoint(300, 200), target, target + QPoint(3, 2)}) {
    gesture << at(p) << QStringLiteral("sleep") << QStringLiteral("0.3");
  }
  gesture << QStringLiteral("mouseup") << QStringLiteral("1");
  return xdotool(gesture);
}

QString xprop(const QString& display, const QStringList& arguments) {
  QProcess tool;
  tool.setProcessEnvironment(onDisplay(display));
  tool.start(QStringLiteral("xprop"), arguments);
  if (!tool.waitForFinished(5000) || tool.exitCode() != 0) {
    return {};
  }
  return QString::fromUtf8(tool.readAllStandardOutput());
}

Openbox::Openbox(const QString& display) : display_(display) {
  process_.setProcessEnvironment(onDisplay(display));
  process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
}

Openbox::~Openbox() {
  stop(process_);
}

bool Openbox::waitUntilManaging() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kWmStartMs && process_.state() != QProcess::NotRunning) {
    // xprop prints "window id" only if the root window carries this property, which a window
    // manager sets once it has taken over.
    if (xprop(display_, {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"))) {
      return true;
    }
    QThread::msleep(50);
  }
  return false;
}

MapLog::MapLog(const QString& display, bool manage) {
  process_.setProcessEnvironment(onDisplay(display));
  // Only the error output goes to the test's log; standard output stays readable here, as it
  // carries the watcher's lines.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral(QUORVI_MAP_LOG_PATH),
                 manage ? QStringList{QStringLiteral("--manage")} : QStringList{});
}

MapLog::~MapLog() {
  stop(process_);
}

// Takes the "ready" line off the stream, so it belongs before the first changes() call, which
// would read that line and drop it as too short.
bool MapLog::waitUntilReady() {
  QElapsedTimer clock;
  clock.start();
  // A wait that ends with nothing read is no answer yet (a busy machine starts it late), unless
  // the watcher has ended.
  while (!process_.canReadLine() && clock.elapsed() < kWmStartMs) {
    if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
      break;
    }
  }
  return process_.canReadLine() && process_.readLine().trimmed() == "ready";
}

// Adds the newly read lines to those of earlier calls and returns the whole list. The reference is
// to the member itself, so a later call may move its elements. With waitMs of 0 only output
// already received is parsed; an unfinished line stays for the next call.
const std::vector<MapLog::Change>& MapLog::changes(int waitMs) {
  if (waitMs > 0) {
    process_.waitForReadyRead(waitMs);
  }
  while (process_.canReadLine()) {
    const QStringList fields = QString::fromUtf8(process_.readLine().trimmed()).split(QLatin1Char(' '));
    if (fields.size() >= 4) {
      // The fourth field may itself contain spaces and is joined again: "12 viewable a b c" gives
      // 12, true, "a" and "b c".
      changes_.push_back(Change{fields[0].toLongLong(), fields[1] == QLatin1String("viewable"), fields[2],
                                fields.mid(3).join(QLatin1Char(' '))});
    }
  }
  return changes_;
}
