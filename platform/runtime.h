// All state of the screen-and-sound runtime in one object, so that a test can
// make it fresh. The game reaches it only through the operations of the
// platform headers.
#pragma once

#include "platform/clock_random.h"
#include "platform/control.h"
#include "platform/host/host.h"
#include "platform/housekeeping.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/timing.h"

struct Runtime {
  Host* host = nullptr;
  Control control;
  Surface surface;
  Presentation presentation;
  Keyboard keyboard;
  Timing timing;
  ClockRandom clock_random;
  Housekeeping housekeeping;
  SoundTable sound;
};

// The runtime in use. Exactly one is installed while the program or a test runs.
Runtime& rt();
void install_runtime(Runtime* runtime);

inline Host& host() { return *rt().host; }
