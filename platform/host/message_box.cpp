#include "platform/host/message_box.h"

#include <cstdio>

// Until the X11 box exists the text goes to stderr and the answer is the safe one.
void set_message_box_owner(unsigned long) {}

BoxAnswer show_message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
  std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
  return buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
}
