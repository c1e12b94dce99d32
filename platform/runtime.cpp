/*
 * rt dereferences the pointer install_runtime stored, so installation comes first.
 */
#include "platform/runtime.h"

namespace {
Runtime* installed = nullptr;
}

Runtime& rt() { return *installed; }

void install_runtime(Runtime* runtime) { installed = runtime; }
