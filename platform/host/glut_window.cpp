#include "platform/host/glut_window.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/host/gl_picture.h"
#include "platform/host/message_box.h"
#include "platform/host/x11_events.h"
#include "platform/presentation.h"
#include "platform/runtime.h"

namespace {

// FreeGLUT's timers have 1 ms resolution; with the 4 ms sleep a redisplay
// comes about every 16 ms.
constexpr int redisplay_sleep_ms = 4;
constexpr int redisplay_rearm_ms = std::max(1, 1000 / 60 - redisplay_sleep_ms);
constexpr int first_redisplay_ms = 8;

// The game never reads these; they are kept as the window reported them.
struct MouseRecord {
  int x = 0, y = 0;
  unsigned buttons = 0;  // bit n: button n is down
  int wheel = 0;
};

// Main thread only.
struct WindowSide {
  WindowState state;
  bool resized = false;  // reshaped since the presentation was last applied
  // The frame whose pixels the texture holds, and its size (the slot may
  // since hold another frame).
  const FrameSlot* texture_slot = nullptr;
  std::uint64_t texture_order = 0;
  int texture_width = 0, texture_height = 0;
  bool exposed = false;  // see note_window_exposed
  bool held = false;     // a draw waits for the resume
  MouseRecord mouse;
} window;

// Before a frame is drawn: window size and full screen follow the mode.
void apply_presentation(int frame_width, int frame_height) {
  Presentation& p = rt().presentation;
  // Only this thread writes the mode; the request comes from the game
  // thread and Alt+Enter, and with it smooth_scaling and force_next_frame.
  const int mode = p.presentation_mode.load(std::memory_order_relaxed);
  int requested = p.requested_presentation_mode.load(std::memory_order_acquire);
  const PresentationStep step = plan_presentation(mode, requested, window.state, frame_width, frame_height);
  switch (step.action) {
    case WindowAction::none: break;
    case WindowAction::reshape_to_frame:
      if (glutGet(GLUT_FULL_SCREEN)) glutLeaveFullScreen();
      glutReshapeWindow(frame_width, frame_height);
      window.state.full_screen = false;
      window.state.size_reported = false;
      glutPostRedisplay();
      break;
    case WindowAction::enter_full_screen:
      glutFullScreen();
      window.state.full_screen = true;
      window.state.size_reported = false;
      break;
  }
  if (step.request_done) {
    p.presentation_mode.store(step.mode, std::memory_order_relaxed);
    // A newer request that came meanwhile stays for the next pass.
    p.requested_presentation_mode.compare_exchange_strong(requested, -1, std::memory_order_acq_rel);
  }
}

bool holds_a_frame(const FrameSlot& slot) {
  return slot.width > 0 && slot.height > 0 && slot.buffer.size() >= static_cast<std::size_t>(slot.width) * slot.height;
}

// The texture over the draw area of the window as it is now, and to the screen.
void draw_texture() {
  const Presentation& p = rt().presentation;
  const int mode = p.presentation_mode.load(std::memory_order_relaxed);
  const bool smooth = p.smooth_scaling.load(std::memory_order_relaxed) != 0;
  const int cw = window.state.client_width, ch = window.state.client_height;
  draw_picture(draw_area(mode, smooth, cw, ch, window.texture_width, window.texture_height), cw, ch);
  glutSwapBuffers();
}

// Draws the frame on screen and swaps: the slot is on screen, so no producer
// touches it meanwhile.
void show_frame(const FrameSlot& slot, bool frame_changed) {
  const std::uint64_t order = slot.order.load(std::memory_order_acquire);
  if (frame_changed || window.texture_slot != &slot || window.texture_order != order) {
    upload_picture(slot.buffer.data(), slot.width, slot.height);
    window.texture_slot = &slot;
    window.texture_order = order;
    window.texture_width = slot.width;
    window.texture_height = slot.height;
  }
  draw_texture();
}

void on_display() {
  const bool changed =
      window.resized || rt().presentation.requested_presentation_mode.load(std::memory_order_acquire) != -1;
  const DisplayChoice choice = choose_frame_to_show(changed);
  if (choice.slot && holds_a_frame(*choice.slot)) {
    DisplayInput in;
    in.draw_due = choice.draw;
    in.held = window.held;
    in.paused = rt().control.pause_flag.load(std::memory_order_acquire) != 0;
    in.exposed = window.exposed;
    in.picture_shown = window.texture_slot != nullptr;
    const DisplayPass pass = plan_display(in);
    window.exposed = false;
    window.held = pass.held;
    if (pass.apply_presentation) {
      window.resized = false;
      apply_presentation(choice.slot->width, choice.slot->height);
    }
    if (pass.show_newest) show_frame(*choice.slot, choice.frame_changed);
    else if (pass.redraw_shown) draw_texture();
  }
  finish_frame_show();
}

void on_redisplay_timer(int) {
  catch_up_keys();
  glutPostRedisplay();
  host().sleep_ms(redisplay_sleep_ms);
  glutTimerFunc(redisplay_rearm_ms, on_redisplay_timer, 0);
}

void on_mouse_button(int button, int state, int x, int y) {
  if (button >= 0 && button < 32) {
    if (state == GLUT_DOWN) window.mouse.buttons |= 1u << button;
    else window.mouse.buttons &= ~(1u << button);
  }
  window.mouse.x = x, window.mouse.y = y;
}
void on_mouse_motion(int x, int y) { window.mouse.x = x, window.mouse.y = y; }
void on_mouse_wheel(int, int direction, int x, int y) {
  window.mouse.wheel += direction;
  window.mouse.x = x, window.mouse.y = y;
}

void on_reshape(int width, int height) {
  window.state.client_width = width;
  window.state.client_height = height;
  window.state.size_reported = true;
  window.resized = true;
}

// FreeGLUT reports a display it cannot open, a missing GLX and its other
// fatal errors here; it would call exit(), which runs destructors under the
// feet of the other threads.
void on_glut_error(const char* format, va_list args) {
  std::fputs("freeglut: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  host().exit_process(1);
}

// Xlib calls this for a connection that broke (the X server went away) on
// any of the program's connections: FreeGLUT's and a message box's. Its
// default speaks for each thread that notices and calls exit(), with the
// same danger as above (seen: three lines and a SIGSEGV); this one must not
// return either. Two threads can notice at once: one
// speaks and ends the process, the other waits for that.
int on_display_lost(Display* display) {
  static std::atomic<bool> noticed{false};
  if (!noticed.exchange(true)) {
    std::fprintf(stderr, "trumblewick: lost the connection to the X display %s\n", DisplayString(display));
    host().exit_process(1);
  }
  for (;;) pause();
}

}  // namespace

void create_window() {
  XSetIOErrorHandler(on_display_lost);
  glutInitErrorFunc(on_glut_error);
  // The game takes no command-line options, so FreeGLUT gets none either.
  char name[] = "trumblewick";
  char* argv[] = {name, nullptr};
  int argc = 1;
  glutInit(&argc, argv);
  // No multisampling: the picture is one axis-aligned rectangle, which it
  // leaves unchanged, and on a software renderer it triples the program's CPU.
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  glutInitWindowSize(640, 400);
  // FreeGLUT's default position (-1, -1) leaves full screen one pixel off
  // where no window manager places the window.
  glutInitWindowPosition(0, 0);
  if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
    std::fputs("freeglut: the display mode is not possible\n", stderr);
    host().exit_process(1);
  }
  glutCreateWindow("Untitled");

  const GLenum glew = glewInit();
  if (glew != GLEW_OK) {
    host().message_box("Alert", reinterpret_cast<const char*>(glewGetErrorString(glew)), BoxButtons::ok);
  }
  set_up_picture();

  attach_window_events();
  set_message_box_owner(game_window_id());

  glutDisplayFunc(on_display);
  glutTimerFunc(first_redisplay_ms, on_redisplay_timer, 0);
  glutMouseFunc(on_mouse_button);
  glutMotionFunc(on_mouse_motion);
  glutPassiveMotionFunc(on_mouse_motion);
  glutReshapeFunc(on_reshape);
  glutMouseWheelFunc(on_mouse_wheel);
}

void note_window_exposed() { window.exposed = true; }

void run_window() {
  create_window();
  glutMainLoop();
  // FreeGLUT returns only when its window is gone: treat that as the window
  // being closed, and leave the end to the shutdown.
  window_event_hook(WindowEvent::close_message);
  for (;;) host().sleep_ms(1000);
}
