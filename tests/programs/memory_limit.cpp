// Loaded with LD_PRELOAD into the error probe, to make memory run out as it
// does for real: on every thread and for every allocation, the X client's
// and the libraries' as well as ours. Once tw_exhaust_memory() is called the
// heap can grow no more: an allocation is served only from what has been
// freed since, as by an allocator that gets nothing more from the system. So
// memory given back (the runtime's reserve, say) can be had again, and no
// more than that.
//
// The thread that runs memory out meets it at once; the others wait a while
// for memory to be given back before they are refused. The runtime gives its
// reserve back some 0.1 ms after its own allocation failed (the exception's
// search for a handler takes that long), and the window's buffer swap, say,
// that needed memory in that time would abort the process in the X library,
// by chance and not for want of a reserve.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// Relaxed: the two words publish nothing else. The switch is thrown once,
// by the thread whose next allocation is to meet it, and the room is a count
// that each allocation and free changes in one atomic step.
constexpr auto relaxed = std::memory_order_relaxed;
std::atomic<bool> exhausted{false};
std::atomic<std::int64_t> room{0};  // bytes freed since, less those served again
// Initial-exec: a preloaded library has static room for it, and the general
// model would allocate on a thread's first use, inside malloc.
__attribute__((tls_model("initial-exec"))) thread_local bool ran_memory_out = false;
constexpr int wait_ms = 5000;

bool take_room(std::size_t bytes) {
  std::int64_t now = room.load(relaxed);
  do {
    if (now < static_cast<std::int64_t>(bytes)) return false;
  } while (!room.compare_exchange_weak(now, now - static_cast<std::int64_t>(bytes), relaxed));
  return true;
}

// A block the real allocator made, kept only if the room holds it.
void* within_room(void* p) {
  if (!p || !exhausted.load(relaxed)) return p;
  const std::size_t bytes = malloc_usable_size(p);
  if (take_room(bytes)) return p;
  for (int waited = 0; !ran_memory_out && waited < wait_ms; ++waited) {
    usleep(1000);
    if (take_room(bytes)) return p;
  }
  __libc_free(p);
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void tw_exhaust_memory() {
  ran_memory_out = true;
  exhausted.store(true, relaxed);
}

void* malloc(std::size_t size) { return within_room(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) { return within_room(__libc_calloc(count, size)); }

void free(void* p) {
  if (p && exhausted.load(relaxed)) room.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), relaxed);
  __libc_free(p);
}

void* realloc(void* p, std::size_t size) {
  if (!exhausted.load(relaxed) || !p) return within_room(__libc_realloc(p, size));
  if (size == 0) {
    free(p);
    return nullptr;
  }
  const std::size_t had = malloc_usable_size(p);
  if (size <= had) return p;  // fits where it is: no new memory
  void* q = malloc(size);
  if (!q) return nullptr;  // p stays as it was
  std::memcpy(q, p, had);
  free(p);
  return q;
}

void* reallocarray(void* p, std::size_t count, std::size_t size) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(p, bytes);
}

void* memalign(std::size_t alignment, std::size_t size) { return within_room(__libc_memalign(alignment, size)); }

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

void* pvalloc(std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"
