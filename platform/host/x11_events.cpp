#include "platform/host/x11_events.h"

#include <array>
#include <atomic>

#include "platform/host/glut_window.h"
#include "platform/host/key_stream.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"

// Xlibint.h for XESetWireToEvent and the wire event type; it defines min and
// max as macros, so it comes after the C++ headers.
#include <X11/Xlibint.h>
#include <X11/XKBlib.h>
#include <GL/glx.h>
#undef min
#undef max

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Written on the main thread while the hooks are installed, each before the
// hook that reads it; the hooks run on the main thread too.
std::array<WireToEvent, 128> previous_converter{};
Atom wm_protocols = 0;
Atom wm_delete_window = 0;
KeyStream* key_stream = nullptr;
Display* key_display = nullptr;
// XKB's event code on this connection, 0 without XKB.
int xkb_event = 0;

bool is_close_message(const XEvent* event) {
  return event->type == ClientMessage && event->xclient.message_type == wm_protocols &&
         event->xclient.format == 32 && static_cast<Atom>(event->xclient.data.l[0]) == wm_delete_window;
}

std::array<std::uint8_t, 32> key_vector(const char* bits) {
  std::array<std::uint8_t, 32> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<std::uint8_t>(bits[i]);
  return keys;
}

// Called by Xlib while it converts an event read from FreeGLUT's
// connection, before the event is queued: so the runtime sees every key in
// the order the server sent it, and returning False keeps an event from
// FreeGLUT. No Xlib call may be made here: the connection is in the middle
// of reading.
Bool window_event_converter(Display* display, XEvent* event, xEvent* wire) {
  const Bool keep = previous_converter[wire->u.u.type & 0x7f](display, event, wire);
  if (!keep) return keep;
  if (xkb_event != 0 && event->type == xkb_event) {
    const int xkb_type = reinterpret_cast<const XkbEvent*>(event)->any.xkb_type;
    if (xkb_type != XkbMapNotify && xkb_type != XkbNewKeyboardNotify) return keep;
    stream_keymap_changed(*key_stream);
    return False;
  }
  switch (event->type) {
    case MappingNotify:
      // FreeGLUT refreshes Xlib's core keymap with it; the keys that follow
      // wait for ours.
      if (event->xmapping.request != MappingPointer) stream_keymap_changed(*key_stream);
      return keep;
    case ClientMessage:
      if (!is_close_message(event)) return keep;
      window_event_hook(WindowEvent::close_message);
      return False;
    case KeyPress:
    case KeyRelease:
      stream_key_event(*key_stream, event->type == KeyPress, event->xkey.keycode, event->xkey.state);
      return False;
    case FocusOut:
      // Focus passed to a window inside ours is still ours.
      if (event->xfocus.detail != NotifyInferior) stream_focus_lost(*key_stream);
      return keep;
    case KeymapNotify:
      // The server sends it right after every FocusIn: the keys that are
      // down as the window gains the focus, before any key that follows.
      stream_keymap(*key_stream, key_vector(event->xkeymap.key_vector));
      return False;
    case Expose:
    case MapNotify:
    case VisibilityNotify:
      // X keeps none of the window's pixels; FreeGLUT still sees the event.
      note_window_exposed();
      return keep;
    default:
      return keep;
  }
}

void take_events(Display* display, std::initializer_list<int> types) {
  for (int type : types) previous_converter[type] = XESetWireToEvent(display, type, window_event_converter);
}

Window window_id = 0;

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
  // Never freed: the hooks use it until the process ends. Until its keymap
  // is read, keys wait.
  key_stream = new KeyStream;
  key_display = glut_display;
  take_events(glut_display, {ClientMessage, KeyPress, KeyRelease, FocusOut, KeymapNotify, MappingNotify});
  take_events(glut_display, {Expose, MapNotify, VisibilityNotify});
  int xkb_opcode = 0, xkb_error = 0, xkb_major = XkbMajorVersion, xkb_minor = XkbMinorVersion;
  if (XkbQueryExtension(glut_display, &xkb_opcode, &xkb_event, &xkb_error, &xkb_major, &xkb_minor)) {
    take_events(glut_display, {xkb_event});
    const unsigned long changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    XkbSelectEvents(glut_display, XkbUseCoreKbd, changes, changes);
  }
  catch_up_keys();
  // The record starts from the real keyboard, as a later focus change finds it.
  char down[32];
  XQueryKeymap(glut_display, down);
  stream_keymap(*key_stream, key_vector(down));
  // FreeGLUT listens to neither focus changes nor the keymap.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(glut_display, window_id, &attributes))
    XSelectInput(glut_display, window_id, attributes.your_event_mask | FocusChangeMask | KeymapStateMask);
  // The window was mapped before the hooks were in place, so a close message
  // may already wait in the queue; it is taken out the same way.
  XEvent queued;
  while (XCheckIfEvent(
      glut_display, &queued, [](Display*, XEvent* e, XPointer) -> Bool { return is_close_message(e); }, nullptr))
    window_event_hook(WindowEvent::close_message);
}

void catch_up_keys() {
  if (key_stream) stream_catch_up(*key_stream, [] { return read_key_symbols(key_display); });
}

unsigned long game_window_id() { return window_id; }
