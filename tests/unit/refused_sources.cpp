#include "tests/unit/refused_sources.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

// The test binary's own alGenSources takes the place of OpenAL Soft's for
// every caller in it, the runtime included, and hands each call on to the
// library's unless it is to be refused.

namespace {
thread_local RefusedSources* active = nullptr;
}

RefusedSources::RefusedSources(std::vector<int> refused) : refused_(std::move(refused)) { active = this; }

RefusedSources::~RefusedSources() { active = nullptr; }

bool RefusedSources::refuse_next() {
  if (!active) return false;
  const int call = active->calls_++;
  return std::find(active->refused_.begin(), active->refused_.end(), call) != active->refused_.end();
}

void RefusedSources::record(const ALuint* names, ALsizei n) {
  if (active) active->made_.insert(active->made_.end(), names, names + n);
}

extern "C" void AL_APIENTRY alGenSources(ALsizei n, ALuint* sources) {
  using GenSources = void (*)(ALsizei, ALuint*);
  static const auto library = reinterpret_cast<GenSources>(dlsym(RTLD_NEXT, "alGenSources"));
  if (RefusedSources::refuse_next()) return;
  library(n, sources);
  if (n > 0) RefusedSources::record(sources, n);
}
