// The X11 events that FreeGLUT handles in a way the runtime cannot use: the
// close message (FreeGLUT would destroy the window), and Pause, Break and the
// lock keys (FreeGLUT never reports them).
#pragma once

#include <cstdint>

#include "platform/housekeeping.h"

enum class WindowEvent { close_message, key_down, key_up };

// Where the window layer hands these events to the runtime: the close
// message sets bit 0 of close_request (the window stays, the shutdown ends
// the process); Pause and Break go to key_press and key_release.
void window_event_hook(WindowEvent event, std::int32_t key_code = 0);

// Main thread, once the window exists and its GL context is current: takes
// the close message away from FreeGLUT on its own connection, and opens a
// second connection that listens to the window's key events.
void attach_window_events();

// Main thread, often (the redisplay timer): delivers the Pause and Break
// keys that arrived and refreshes the lock states.
void poll_window_events();

// The lock states as the main thread last read them; false until known.
// Safe on any thread.
bool read_lock_states(LockStates& out);

// The game window's X id (0 before the window exists).
unsigned long game_window_id();
