// The windows of an X display as a person at it meets them: titles, typing, closing.
#include "ui/testing/x_windows.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace kv::ui::testing {
namespace {

// xcb replies are allocated with malloc and must be released with free, which this owner does.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

constexpr uint32_t kShiftKeysym = 0xffe1;  // Shift_L
// Interval between polls in WaitUntilShown and Type.
constexpr auto kPoll = std::chrono::milliseconds(50);

}  // namespace

// On a connection error root_ stays 0, so ShownWindows answers nothing and every wait runs to its
// limit.
XWindows::XWindows(const std::string& name) : connection_(xcb_connect(name.c_str(), nullptr)) {
  if (!xcb_connection_has_error(connection_))
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XWindows::~XWindows() { xcb_disconnect(connection_); }

// only_if_exists is 0, so the atom is created when the server lacks it; XCB_ATOM_NONE when no
// reply came.
uint32_t XWindows::Atom(const char* name) {
  const auto reply =
      Owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
  return reply ? reply->atom : uint32_t{XCB_ATOM_NONE};
}

// Lists the root's viewable children with their titles; unmapped windows and those whose title
// property cannot be read are left out.
std::vector<XWindows::Shown> XWindows::ShownWindows() {
  std::vector<Shown> shown;
  if (root_ == 0) return shown;
  const uint32_t utf8Name = Atom("_NET_WM_NAME");
  const uint32_t utf8String = Atom("UTF8_STRING");
  const auto tree = Owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
    const auto attributes = Owned(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    // Qt names its windows in UTF-8 (_NET_WM_NAME) and in Latin-1 (WM_NAME).
    auto title = Owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, children[i], utf8Name, utf8String, 0, 1024), nullptr));
    // The property length is 1024 32-bit units, so at most 4096 bytes of title are read. WM_NAME
    // is the fallback when _NET_WM_NAME is missing or empty.
    if (!title || xcb_get_property_value_length(title.get()) == 0) {
      title = Owned(xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024),
          nullptr));
    }
    if (!title) continue;
    // A window whose property exists but is empty is listed with an empty title.
    shown.push_back({children[i], std::string(static_cast<const char*>(xcb_get_property_value(title.get())),
                                              xcb_get_property_value_length(title.get()))});
  }
  return shown;
}

std::vector<std::string> XWindows::Titles() {
  std::vector<std::string> titles;
  for (const Shown& window : ShownWindows()) titles.push_back(window.title);
  return titles;
}

uint32_t XWindows::Find(const std::string& title) {
  // After the wait the windows are listed again; 0 when the window went away in between.
  if (!WaitUntilShown(title)) return 0;
  for (const Shown& window : ShownWindows()) {
    if (window.title == title) return window.id;
  }
  return 0;
}

bool XWindows::WaitUntilShown(const std::string& title, bool shown, std::chrono::seconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::vector<std::string> titles = Titles();
    const bool there = std::find(titles.begin(), titles.end(), title) != titles.end();
    // With `shown` false this is true as soon as no window has the title. The list is checked once
    // more after the deadline passes before giving up.
    if (there == shown) return true;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

// Returns the first keycode whose first keysym column holds `keysym`, or 0 when none does; shifted
// columns are not searched.
uint8_t XWindows::KeyCode(uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  const auto mapping = Owned(xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1),
      nullptr));
  if (!mapping) return 0;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
  for (int i = 0; i < count; i += mapping->keysyms_per_keycode) {
    // E.g. min_keycode 8 and 4 keysyms per keycode: a match at index 28 is keycode 8 + 28 / 4 =
    // 15.
    if (keysyms[i] == keysym) return static_cast<uint8_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
  }
  return 0;
}

void XWindows::Press(uint8_t code, bool down) {
  // An XTEST fake key event at the current time; the root window and coordinates are unused for
  // keys.
  xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                      0);
}

bool XWindows::Type(const std::string& title, const std::vector<Key>& keys) {
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
  const uint32_t window = Find(title);
  // A display without XTEST, or a window that never showed, types nothing.
  if (xtest == nullptr || !xtest->present || window == 0) return false;
  // The keyboard goes to the window, as a window manager gives it to one that is clicked.
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  // Polls up to 10 s until the server reports the window as the focus, since a key typed before
  // that would go elsewhere.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto focus = Owned(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (focus && focus->focus == window) break;
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(kPoll);
  }
  const uint8_t shift = KeyCode(kShiftKeysym);
  for (const Key& key : keys) {
    const uint8_t code = KeyCode(key.keysym);
    // Stops at the first key the keyboard map cannot produce; keys already typed stay typed.
    if (code == 0 || (key.shift && shift == 0)) return false;
    // Shift is held around the key press and release, as a person types a shifted key.
    if (key.shift) Press(shift, true);
    Press(code, true);
    Press(code, false);
    if (key.shift) Press(shift, false);
  }
  // A round trip: the keys have reached the server when it answers.
  free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  return true;
}

bool XWindows::Close(const std::string& title) {
  const uint32_t window = Find(title);
  if (window == 0) return false;
  // A WM_PROTOCOLS client message with WM_DELETE_WINDOW and a timestamp, the request a window
  // manager's close button sends.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("WM_PROTOCOLS");
  message.data.data32[0] = Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the X server delivers the event to the client that created the
  // window.
  xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  // A round trip, as in Type, so the message has reached the server before returning.
  free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  // True means the request was sent; whether the program closes the window is for the caller to
  // wait for.
  return true;
}

}  // namespace kv::ui::testing
