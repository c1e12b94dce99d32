// The X11 events that FreeGLUT handles in a way the runtime cannot use, all
// taken on FreeGLUT's own connection as Xlib converts them: the close
// message (FreeGLUT would destroy the window), and the keys with the
// keyboard focus (FreeGLUT never reports Pause, Break or the lock keys, hands
// Ctrl keys over as control characters, and knows nothing of keys released
// while another window had the focus).
#pragma once

#include <cstdint>

enum class WindowEvent { close_message, key_down, key_up };

// Where the window layer hands these events to the runtime: the close
// message sets bit 0 of close_request (the window stays, the shutdown ends
// the process); keys go to key_press and key_release.
void window_event_hook(WindowEvent event, std::int32_t key_code = 0);

// Main thread, once the window exists and its GL context is current: takes
// the close message and the key stream away from FreeGLUT, and tells the
// window when X has lost its pixels (note_window_exposed).
void attach_window_events();

// Main thread, outside the event hook: a keymap the server announced as
// changed is read, and the keys that waited for it are handed on.
void catch_up_keys();

// The game window's X id (0 before the window exists).
unsigned long game_window_id();
