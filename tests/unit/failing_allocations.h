// Makes memory run out on purpose, for the code that must survive it. While a
// FailingAllocations lives, allocations of the current thread through
// operator new of at least `at_least` bytes fail once the first `allowed` of
// them have been served (std::bad_alloc, or null for the nothrow forms).
// Other threads are never touched, unless a program that is to end by it
// calls fail_on_every_thread.
//
// An AllocationHook lets a test step in at a known point of the code under
// test instead: while it lives, the current thread's next allocation of at
// least `at_least` bytes first runs `before` (once), then goes on as usual.
#pragma once

#include <cstddef>
#include <functional>

class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t at_least = 0, std::size_t allowed = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // From now on, every allocation of exactly `bytes` bytes fails, on
  // whichever thread it comes; for good. (Larger ones would hit the
  // libraries' own work on other threads too: Mesa's compiler, say.)
  static void fail_on_every_thread(std::size_t bytes);
};

class AllocationHook {
 public:
  AllocationHook(std::size_t at_least, std::function<void()> before);
  ~AllocationHook();
  AllocationHook(const AllocationHook&) = delete;
  AllocationHook& operator=(const AllocationHook&) = delete;
  bool ran() const { return ran_; }
  // The replaced operator new calls it before each allocation.
  static void at_allocation(std::size_t size);

 private:
  std::size_t at_least_;
  std::function<void()> before_;
  bool ran_ = false;
};
