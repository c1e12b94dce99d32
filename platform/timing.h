// The frame limiter.
#pragma once

struct Timing {
  double frame_rate_mark = 0;  // ms on the process clock; 0 until the first call
};

void limit_frame_rate(double rate);
