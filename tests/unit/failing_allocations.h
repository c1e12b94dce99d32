// Makes memory run out on purpose, for the code that must survive it. While a
// FailingAllocations lives, every allocation of the current thread through
// operator new fails after the first `allowed` ones (std::bad_alloc, or null
// for the nothrow forms). Other threads are never touched.
#pragma once

#include <cstddef>

class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t allowed = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
  // Allocations refused so far.
  std::size_t refused() const;
};
