#include "platform/host/x11_events.h"

#include <atomic>
#include <unordered_map>

#include "platform/keyboard.h"
#include "platform/runtime.h"

// Xlibint.h for XESetWireToEvent and the wire event type; it defines min and
// max as macros, so it comes after the C++ headers.
#include <X11/Xlibint.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <GL/glx.h>
#undef min
#undef max

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Written once on the main thread before the hook is installed; the hook
// runs on the main thread too.
WireToEvent previous_converter = nullptr;
Atom wm_protocols = 0;
Atom wm_delete_window = 0;

bool is_close_message(const XEvent* event) {
  return event->type == ClientMessage && event->xclient.message_type == wm_protocols &&
         event->xclient.format == 32 && static_cast<Atom>(event->xclient.data.l[0]) == wm_delete_window;
}

// Called by Xlib while it converts an event read from FreeGLUT's
// connection, before the event is queued. Returning False drops it, so
// FreeGLUT never sees the close message. No Xlib call may be made here: the
// connection is in the middle of reading.
Bool close_message_hook(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_converter(display, event, wire);
  if (keep && is_close_message(event)) {
    window_event_hook(WindowEvent::close_message);
    return False;
  }
  return keep;
}

// Our own connection, used by the main thread alone (Xlib connections are
// not shared between threads).
struct SideConnection {
  Display* display = nullptr;
  unsigned caps_bit = 0, num_bit = 0;  // indicator bits, 0 if unknown
  bool scroll_down = false, scroll_on = false;
  // The key code given at each press, so the release matches it even when
  // Ctrl went up in between (Ctrl+Pause is Break, Pause alone is Pause).
  std::unordered_map<unsigned, std::int32_t> pressed;
} side;

Window window_id = 0;

// Bit 3 set once the states are known; bits 0 to 2 Caps, Num, Scroll. One
// word, so the housekeeping thread always reads one consistent snapshot;
// nothing else is published with it, so relaxed is enough.
constexpr unsigned caps_flag = 1, num_flag = 2, scroll_flag = 4, known_flag = 8;
std::atomic<unsigned> lock_states{0};

unsigned indicator_bit(Display* d, const char* name) {
  int index = -1;
  Bool on = False;
  if (!XkbGetNamedIndicator(d, XInternAtom(d, name, False), &index, &on, nullptr, nullptr)) return 0;
  return index >= 0 && index < 32 ? 1u << index : 0;
}

void handle_side_key(XKeyEvent& e, bool down) {
  char text[8];
  KeySym sym = NoSymbol;
  XLookupString(&e, text, sizeof text, &sym, nullptr);
  if (sym == XK_Scroll_Lock) {
    // Scroll Lock has no indicator in the usual keymaps: follow its presses.
    if (down && !side.scroll_down) side.scroll_on = !side.scroll_on;
    side.scroll_down = down;
    return;
  }
  if (down) {
    const std::int32_t code = sym == XK_Pause ? key::pause : sym == XK_Break ? key::break_key : 0;
    if (code == 0) return;
    side.pressed[e.keycode] = code;
    window_event_hook(WindowEvent::key_down, code);
  } else {
    const auto it = side.pressed.find(e.keycode);
    if (it == side.pressed.end()) return;
    const std::int32_t code = it->second;
    side.pressed.erase(it);
    window_event_hook(WindowEvent::key_up, code);
  }
}

}  // namespace

void window_event_hook(WindowEvent event, std::int32_t key_code) {
  switch (event) {
    case WindowEvent::close_message:
      // Release, like every setter of the shared words.
      rt().control.close_request.fetch_or(1, std::memory_order_release);
      break;
    case WindowEvent::key_down: key_press(key_code); break;
    case WindowEvent::key_up: key_release(key_code); break;
  }
}

void attach_window_events() {
  Display* glut_display = glXGetCurrentDisplay();
  window_id = glXGetCurrentDrawable();
  if (!glut_display || !window_id) return;
  wm_protocols = XInternAtom(glut_display, "WM_PROTOCOLS", False);
  wm_delete_window = XInternAtom(glut_display, "WM_DELETE_WINDOW", False);
  previous_converter = XESetWireToEvent(glut_display, ClientMessage, close_message_hook);
  // The window was mapped before the hook was in place, so a close message
  // may already wait in the queue; it is taken out the same way.
  XEvent queued;
  while (XCheckIfEvent(
      glut_display, &queued, [](Display*, XEvent* e, XPointer) -> Bool { return is_close_message(e); }, nullptr))
    window_event_hook(WindowEvent::close_message);

  side.display = XOpenDisplay(DisplayString(glut_display));
  if (!side.display) return;
  int opcode, event_base, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(side.display, &opcode, &event_base, &error_base, &major, &minor)) {
    side.caps_bit = indicator_bit(side.display, "Caps Lock");
    side.num_bit = indicator_bit(side.display, "Num Lock");
    // A held key repeats as presses alone, not as release-press pairs.
    XkbSetDetectableAutoRepeat(side.display, True, nullptr);
  }
  // Key events only: a button press may be selected by one client alone,
  // and that is FreeGLUT.
  XSelectInput(side.display, window_id, KeyPressMask | KeyReleaseMask);
  XFlush(side.display);
}

void poll_window_events() {
  Display* d = side.display;
  if (!d) return;
  while (XPending(d) > 0) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == KeyPress || e.type == KeyRelease) handle_side_key(e.xkey, e.type == KeyPress);
  }
  unsigned state = 0;
  if (XkbGetIndicatorState(d, XkbUseCoreKbd, &state) != Success) return;
  unsigned word = known_flag;
  if (side.caps_bit && (state & side.caps_bit)) word |= caps_flag;
  if (side.num_bit && (state & side.num_bit)) word |= num_flag;
  if (side.scroll_on) word |= scroll_flag;
  lock_states.store(word, std::memory_order_relaxed);
}

bool read_lock_states(LockStates& out) {
  const unsigned word = lock_states.load(std::memory_order_relaxed);
  if (!(word & known_flag)) return false;
  out = {(word & caps_flag) != 0, (word & num_flag) != 0, (word & scroll_flag) != 0};
  return true;
}

unsigned long game_window_id() { return window_id; }
