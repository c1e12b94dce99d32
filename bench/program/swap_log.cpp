// Loaded with LD_PRELOAD into a program under measurement: every buffer swap
// and every texture upload of the program is logged with its time, so the
// benchmark counts presented frames without a switch in the shipped program.
// TW_SWAP_LOG names the log; each event is one 16-byte record written at once,
// since the program ends by _exit and would leave a buffer unwritten.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "bench/program/swap_log_record.h"

namespace {

int log_fd() {
  static const int fd = [] {
    const char* path = std::getenv("TW_SWAP_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

void log_event(GlEvent event) {
  const int fd = log_fd();
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const GlEventRecord record{static_cast<std::uint64_t>(event),
                             static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + now.tv_nsec};
  [[maybe_unused]] const ssize_t n = write(fd, &record, sizeof record);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
  static const auto real = next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
  real(dpy, drawable);
  log_event(GlEvent::swap);
}

void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  static const auto real = next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
      "glTexImage2D");
  real(target, level, internal_format, width, height, border, format, type, pixels);
  log_event(GlEvent::upload);
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels) {
  static const auto real =
      next<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>("glTexSubImage2D");
  real(target, level, x, y, width, height, format, type, pixels);
  log_event(GlEvent::upload);
}

}  // extern "C"
