// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which named top-level windows become viewable and stop being so, as the X server
// has it, for the start-up tests: one line per change on standard output,
//   <ms since start> viewable|hidden <window id> <WM_NAME>
// after a first line "ready" once it watches. With --manage it is also the plainest window
// manager: it grants every map and configure request as asked, so a window mapped minimized
// (WM_HINTS initial state Iconic) comes on screen like any other, as under the window managers
// that ignore that state. It announces nothing (no EWMH properties).
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

struct Watched {
  std::string name;
  bool viewable = false;
  std::set<xcb_window_t> ancestors;  // below the root: a window manager's frame and its parts
};

std::string nameOf(xcb_connection_t* c, xcb_window_t window) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
      &std::free);
  if (reply == nullptr || reply->format != 8) {
    return {};
  }
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
}

bool isViewable(xcb_connection_t* c, xcb_window_t window) {
  const ReplyPtr<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
  return reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::set<xcb_window_t> ancestorsOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
  std::set<xcb_window_t> ancestors;
  for (xcb_window_t w = window; w != root && w != XCB_WINDOW_NONE;) {
    const ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                                &std::free);
    if (tree == nullptr) {
      break;
    }
    w = tree->parent;
    if (w != root) {
      ancestors.insert(w);
    }
  }
  return ancestors;
}

}  // namespace

int main(int argc, char** argv) {
  const bool manage = argc > 1 && std::strcmp(argv[1], "--manage") == 0;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "map_log: no X server\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  if (manage) {
    rootEvents |= XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  }
  if (xcb_generic_error_t* error = xcb_request_check(
          c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents))) {
    std::fprintf(stderr, "map_log: another window manager runs\n");
    std::free(error);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::map<xcb_window_t, Watched> windows;
  // Each event is looked at in the server's order, and only the windows it concerns (the window
  // itself, or windows inside it) are asked for their state then: two changes that the server
  // made one after the other are reported in that order, also when both are done by the time
  // the first is read.
  const auto report = [&](xcb_window_t changed) {
    for (auto& [window, watched] : windows) {
      if (window != changed && !watched.ancestors.contains(changed)) {
        continue;
      }
      const std::string name = nameOf(c, window);
      if (!name.empty()) {
        watched.name = name;
      }
      // A window's WM_NAME may reach the server after its map (Qt sets it through Xlib, whose
      // buffer is written later than the xcb requests): its state counts from when it has a
      // name, so a window that came on screen unnamed is reported as its name arrives.
      const bool viewable = isViewable(c, window);
      if (viewable != watched.viewable && !watched.name.empty()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%lld %s 0x%x %s\n", static_cast<long long>(ms), viewable ? "viewable" : "hidden", window,
                    watched.name.c_str());
        std::fflush(stdout);
        watched.viewable = viewable;
      }
    }
  };
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (e->parent == root) {
          const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
          xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &events);
          windows[e->window] = Watched{};
          // Mapped before this program watched it.
          report(e->window);
        }
        break;
      }
      case XCB_DESTROY_NOTIFY:
        windows.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        break;
      case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (auto it = windows.find(e->window); it != windows.end()) {
          it->second.ancestors = ancestorsOf(c, e->window, root);
        }
        report(e->window);
        break;
      }
      case XCB_MAP_NOTIFY:
        report(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
        break;
      case XCB_UNMAP_NOTIFY:
        report(reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window);
        break;
      case XCB_PROPERTY_NOTIFY:
        report(reinterpret_cast<xcb_property_notify_event_t*>(event)->window);
        break;
      case XCB_MAP_REQUEST:
        xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(event)->window);
        break;
      case XCB_CONFIGURE_REQUEST: {
        const auto* e = reinterpret_cast<xcb_configure_request_event_t*>(event);
        uint32_t values[7];
        int n = 0;
        const auto add = [&](uint16_t flag, uint32_t value) {
          if ((e->value_mask & flag) != 0) {
            values[n++] = value;
          }
        };
        add(XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(e->x));
        add(XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(e->y));
        add(XCB_CONFIG_WINDOW_WIDTH, e->width);
        add(XCB_CONFIG_WINDOW_HEIGHT, e->height);
        add(XCB_CONFIG_WINDOW_BORDER_WIDTH, e->border_width);
        add(XCB_CONFIG_WINDOW_SIBLING, e->sibling);
        add(XCB_CONFIG_WINDOW_STACK_MODE, e->stack_mode);
        xcb_configure_window(c, e->window, e->value_mask, values);
        break;
      }
      default:
        break;
    }
    std::free(event);
    xcb_flush(c);
  }
  xcb_disconnect(c);
  return 0;
}
