// A modal message box of our own, an X11 window owned by the game window.
#pragma once

#include <string>

#include "platform/host/host.h"

// The window that owns the boxes (0 before the game window exists).
void set_message_box_owner(unsigned long window);

// Shows the box and waits on the calling thread until it is answered.
BoxAnswer show_message_box(const std::string& caption, const std::string& text, BoxButtons buttons);
