// Debian's stb_vorbis, compiled here instead of linked from libstb: with its
// asserts off, so that a malformed file makes the decoder fail rather than
// abort the game; with its allocations routed through the tracking below;
// and inside our own build, so that the sanitizer and fuzzing builds
// instrument the decoder as well.
#define NDEBUG 1
#include "platform/vorbis_library.h"

// The headers the decoder includes, first, so that the names defined below
// reach only the decoder's own calls.
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cstring>
#include <new>
#include <unordered_map>

namespace {

struct Blocks {
  std::unordered_map<void*, std::size_t> sizes;
  std::size_t total = 0;
};
thread_local Blocks* tracked = nullptr;

void* vorbis_malloc(std::size_t size) {
  if (tracked == nullptr) return nullptr;  // the decoder runs only inside a scope
  if (size == 0 || size > vorbis_memory_budget - tracked->total) return nullptr;
  void* p = std::malloc(size);
  if (p == nullptr) return nullptr;
  try {
    tracked->sizes.emplace(p, size);
  } catch (const std::bad_alloc&) {
    std::free(p);
    return nullptr;
  }
  tracked->total += size;
  return p;
}

void vorbis_free(void* p);

void* vorbis_realloc(void* p, std::size_t size) {
  if (p == nullptr) return vorbis_malloc(size);
  if (tracked == nullptr) return nullptr;
  const auto block = tracked->sizes.find(p);
  if (block == tracked->sizes.end()) return nullptr;
  void* bigger = vorbis_malloc(size);
  if (bigger == nullptr) return nullptr;
  std::memcpy(bigger, p, block->second < size ? block->second : size);
  vorbis_free(p);
  return bigger;
}

void vorbis_free(void* p) {
  if (p == nullptr || tracked == nullptr) return;
  const auto block = tracked->sizes.find(p);
  if (block == tracked->sizes.end()) return;  // not ours: a pointer it never got
  tracked->total -= block->second;
  tracked->sizes.erase(block);
  std::free(p);
}

}  // namespace

VorbisMemoryScope::VorbisMemoryScope() : outer_(tracked) { tracked = new Blocks; }

VorbisMemoryScope::~VorbisMemoryScope() {
  for (const auto& block : tracked->sizes) std::free(block.first);
  delete tracked;
  tracked = static_cast<Blocks*>(outer_);
}

#define malloc(size) vorbis_malloc(size)
#define realloc(p, size) vorbis_realloc(p, size)
#define free(p) vorbis_free(p)
#include <stb_vorbis.h>
