#include "tests/unit/failing_allocations.h"

#include <cstdlib>
#include <new>

// Replacing the global allocation functions is the only way to reach every
// allocation, ours and the standard library's. All forms that share one heap
// are replaced together, so that memory always goes back the way it came
// (sanitizers check that).

namespace {

thread_local bool armed = false;
thread_local std::size_t allowance = 0;
thread_local std::size_t refusals = 0;

void* allocate(std::size_t size) {
  if (armed) {
    if (allowance == 0) {
      ++refusals;
      return nullptr;
    }
    --allowance;
  }
  return std::malloc(size ? size : 1);
}

}  // namespace

FailingAllocations::FailingAllocations(std::size_t allowed) {
  allowance = allowed;
  refusals = 0;
  armed = true;
}

FailingAllocations::~FailingAllocations() { armed = false; }

std::size_t FailingAllocations::refused() const { return refusals; }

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
