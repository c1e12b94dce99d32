// The statement convention: after every statement of the game, one read of
// the attention flag and, when it is set, the statement check with the
// statement's source line. Write `at(line)` after each statement.
#pragma once

#include <atomic>

#include "platform/control.h"
#include "platform/runtime.h"

inline void at(int line) {
  if (rt().control.attention_flag.load(std::memory_order_acquire) != 0) after_statement_check(line);
}

// A test is a statement too; its check runs only when the test holds (its
// jump or its block is taken). `if (when(g.direction == 1, 240)) { ... }`
inline bool when(bool condition, int line) {
  if (condition) at(line);
  return condition;
}
