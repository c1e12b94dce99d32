// Makes memory run out on purpose, for the code that must survive it. While a
// FailingAllocations lives, allocations of the current thread through
// operator new of at least `at_least` bytes fail once the first `allowed` of
// them have been served (std::bad_alloc, or null for the nothrow forms).
// Other threads are never touched.
#pragma once

#include <cstddef>

class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t at_least = 0, std::size_t allowed = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};
