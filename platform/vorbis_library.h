// Debian's stb_vorbis as the runtime builds it (vorbis_library.cpp): the
// configuration its callers share, and the memory it decodes in.
#pragma once

#include <cstddef>

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1

// The most memory one open may hold in the decoder: far more than a real
// file's setup and decoding buffers (a few hundred kilobytes), far less than
// what the lengths in a malformed header can ask for.
inline constexpr std::size_t vorbis_memory_budget = 32u << 20;

// While one of these lives, every block that the decoder takes on this
// thread is tracked and counted against the budget. Its error paths forget
// to free some blocks and can try to free pointers it never got; the scope
// frees the first when it ends and ignores the second.
class VorbisMemoryScope {
 public:
  VorbisMemoryScope();
  ~VorbisMemoryScope();
  VorbisMemoryScope(const VorbisMemoryScope&) = delete;
  VorbisMemoryScope& operator=(const VorbisMemoryScope&) = delete;

 private:
  void* outer_;  // the scope this one is inside of, if any
};
