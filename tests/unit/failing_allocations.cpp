#include "tests/unit/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

// Replacing the global allocation functions is the only way to reach every
// allocation, ours and the standard library's. All forms that share one heap
// are replaced together, so that memory always goes back the way it came
// (sanitizers check that).

namespace {

thread_local bool armed = false;
thread_local std::size_t smallest_failing = 0;
thread_local std::size_t allowance = 0;
thread_local AllocationHook* hook = nullptr;
// Relaxed: a program sets it before the work that is to meet it.
std::atomic<std::size_t> failing_anywhere{0};

void* allocate(std::size_t size) {
  AllocationHook::at_allocation(size);
  if (size == failing_anywhere.load(std::memory_order_relaxed) && size != 0) return nullptr;
  if (armed && size >= smallest_failing) {
    if (allowance == 0) return nullptr;
    --allowance;
  }
  return std::malloc(size ? size : 1);
}

}  // namespace

FailingAllocations::FailingAllocations(std::size_t at_least, std::size_t allowed) {
  smallest_failing = at_least;
  allowance = allowed;
  armed = true;
}

FailingAllocations::~FailingAllocations() { armed = false; }

void FailingAllocations::fail_on_every_thread(std::size_t bytes) {
  failing_anywhere.store(bytes, std::memory_order_relaxed);
}

AllocationHook::AllocationHook(std::size_t at_least, std::function<void()> before)
    : at_least_(at_least), before_(std::move(before)) {
  hook = this;
}

AllocationHook::~AllocationHook() { hook = nullptr; }

void AllocationHook::at_allocation(std::size_t size) {
  if (!hook || hook->ran_ || size < hook->at_least_) return;
  hook->ran_ = true;  // first, so that the hook's own allocations pass
  hook->before_();
}

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
