#include "platform/timing.h"

#include <algorithm>
#include <cmath>

#include "platform/control.h"
#include "platform/runtime.h"

void limit_frame_rate(double rate) {
  if (error_pending()) return;
  if (!(rate > 0) || 1000.0 / rate > 60000.0) {
    raise_runtime_error(5);
    return;
  }
  const double period = 1000.0 / rate;
  double& mark = rt().timing.frame_rate_mark;
  bool first_read = true;
  for (;;) {
    const double now = host().elapsed_ms();
    if (first_read && mark == 0) {
      mark = now;
      return;
    }
    first_read = false;
    if (now < mark) {  // the clock went back
      mark = now;
      return;
    }
    const double elapsed = now - mark;
    if (elapsed == period) {
      mark += period;
      return;
    }
    if (elapsed < period) {
      const double remaining = std::max(1.0, std::trunc(period - elapsed));
      if (remaining > 9) {
        host().sleep_ms(9);
        after_statement_check(0);
      } else {
        host().sleep_ms(static_cast<int>(remaining));
      }
      continue;
    }
    // A late frame moves the mark on by one period; a very late one restarts
    // the rhythm, so that it causes no burst of catch-up frames.
    if (elapsed <= period + 32) mark += period;
    else mark = now;
    return;
  }
}
