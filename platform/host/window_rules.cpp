#include <GL/freeglut.h>

#include <algorithm>

#include "platform/host/glut_window.h"
#include "platform/keyboard.h"

std::int32_t translate_key(unsigned char typed, bool ctrl, bool shift) {
  if (typed == 127) return key::delete_key;
  if (ctrl) {
    // Ctrl+Enter types a line feed; it is Enter, which the key table turns
    // back into Ctrl+Enter's own code.
    if (typed == 10) return 13;
    if (typed >= 1 && typed <= 26) return (shift ? 'A' : 'a') + typed - 1;
  }
  return typed;
}

std::optional<std::int32_t> translate_special_key(int glut_key) {
  if (glut_key >= GLUT_KEY_F1 && glut_key <= GLUT_KEY_F12) return key::f1 + (glut_key - GLUT_KEY_F1);
  switch (glut_key) {
    case GLUT_KEY_UP: return key::up;
    case GLUT_KEY_DOWN: return key::down;
    case GLUT_KEY_LEFT: return key::left;
    case GLUT_KEY_RIGHT: return key::right;
    case GLUT_KEY_PAGE_UP: return key::page_up;
    case GLUT_KEY_PAGE_DOWN: return key::page_down;
    case GLUT_KEY_HOME: return key::home;
    case GLUT_KEY_END: return key::end;
    case GLUT_KEY_INSERT: return key::insert;
    case GLUT_KEY_SHIFT_L: return key::left_shift;
    case GLUT_KEY_SHIFT_R: return key::right_shift;
    case GLUT_KEY_CTRL_L: return key::left_ctrl;
    case GLUT_KEY_CTRL_R: return key::right_ctrl;
    case GLUT_KEY_ALT_L: return key::left_alt;
    case GLUT_KEY_ALT_R: return key::right_alt;
    default: return std::nullopt;
  }
}

PresentationStep plan_presentation(int mode, int requested, const WindowState& window, int frame_width,
                                   int frame_height) {
  PresentationStep step;
  step.mode = mode;
  if (requested < 0) {
    // A window that has not reported the last size asked for is still on its way there.
    const bool differs = window.client_width != frame_width || window.client_height != frame_height;
    if (mode == 0 && window.size_reported && differs) step.action = WindowAction::reshape_to_frame;
    return step;
  }
  if (!window.size_reported) return step;
  step.request_done = true;
  step.mode = requested;
  if (requested == 0) {
    step.action = WindowAction::reshape_to_frame;
  } else if (!window.full_screen) {
    step.action = WindowAction::enter_full_screen;
  }
  return step;
}

DrawArea draw_area(int mode, bool smooth_scaling, int client_width, int client_height, int frame_width,
                   int frame_height) {
  DrawArea area{0, 0, std::max(client_width, 0), std::max(client_height, 0), false};
  if (mode == 2 && frame_width > 0 && frame_height > 0) {
    // Fit by whichever side limits, in integers so that an exact multiple stays exact.
    const long long cw = area.width, ch = area.height;
    if (cw * frame_height <= ch * frame_width) {
      area.height = static_cast<int>((cw * frame_height + frame_width / 2) / frame_width);
    } else {
      area.width = static_cast<int>((ch * frame_width + frame_height / 2) / frame_height);
    }
    area.x = (static_cast<int>(cw) - area.width) / 2;
    area.y = (static_cast<int>(ch) - area.height) / 2;
  }
  area.linear = smooth_scaling && !(area.width == frame_width && area.height == frame_height);
  return area;
}
