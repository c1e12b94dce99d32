// The FreeGLUT window: frames out (the keys come in through x11_events).
// Everything here runs on the main thread. The rules that decide what the
// window does are plain functions, so that they can be checked without a
// display.
#pragma once

// Creates the 640 x 400 window "Untitled" and registers its callbacks.
// Exits with code 1 if the display mode is not possible (or there is no
// usable display at all).
void create_window();
// create_window, then FreeGLUT's event loop for good.
[[noreturn]] void run_window();
// X has lost some of the window's pixels (it was exposed, mapped or its
// visibility changed): the next display draws the picture on screen again.
// Called from the event converter, so it only sets a flag.
void note_window_exposed();

// What the window knows of itself (main thread only).
struct WindowState {
  int client_width = 0;
  int client_height = 0;
  // The reshape callback has run since the last size change asked for.
  bool size_reported = false;
  bool full_screen = false;
};

enum class WindowAction { none, reshape_to_frame, enter_full_screen };

struct PresentationStep {
  WindowAction action = WindowAction::none;
  int mode = 0;               // the presentation mode from now on
  bool request_done = false;  // the pending request has been applied
};

// Applying the presentation state before a frame is drawn: `mode` is the
// current presentation mode, `requested` the pending request or -1.
PresentationStep plan_presentation(int mode, int requested, const WindowState& window, int frame_width,
                                   int frame_height);

struct DrawArea {
  int x = 0, y = 0, width = 0, height = 0;  // window pixels, from the top left
  bool linear = false;                      // filtered; nearest-pixel otherwise
};

// Where the frame is drawn in the client area: all of it, or for mode 2 the
// largest centred area with the frame's aspect ratio.
DrawArea draw_area(int mode, bool smooth_scaling, int client_width, int client_height, int frame_width,
                   int frame_height);

// What a display pass does. The texture holds the picture on the screen:
// while paused no frame replaces it, so that when X loses the window's
// pixels there is the paused picture to draw again.
struct DisplayInput {
  bool draw_due = false;       // a new frame, a frame taken or a window change
  bool held = false;           // a draw came due while paused and waits for the resume
  bool paused = false;
  bool exposed = false;        // X lost some of the window's pixels since the last pass
  bool picture_shown = false;  // the texture holds a picture that went to the screen
};

struct DisplayPass {
  bool apply_presentation = false;  // window size and full screen follow the mode
  bool show_newest = false;         // the newest frame into the texture if not there, drawn, swapped
  bool redraw_shown = false;        // the texture drawn again as it is, and swapped
  bool held = false;                // the held draw after this pass
};

DisplayPass plan_display(const DisplayInput& in);
