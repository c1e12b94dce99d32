#include <algorithm>

#include "platform/host/glut_window.h"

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

DisplayPass plan_display(const DisplayInput& in) {
  DisplayPass pass;
  pass.apply_presentation = in.draw_due;
  if (in.paused) {
    // A new picture would only reach the back buffer: it waits for the resume.
    pass.held = in.draw_due || in.held;
    pass.redraw_shown = in.exposed && in.picture_shown;
  } else {
    pass.show_newest = in.draw_due || in.held || in.exposed;
  }
  return pass;
}
