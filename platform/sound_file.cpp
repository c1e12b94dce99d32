#include "platform/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/sound_decode.h"

int open_sound_file(const std::string& path, std::size_t& size) {
  // Opened without blocking, so that a FIFO or a device by that name is
  // looked at and refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                  static_cast<std::uint64_t>(info.st_size) <= max_sound_file_bytes;
  // The flag was for the open alone: a file system that honours it on a
  // regular file could answer a read with EAGAIN and refuse a good sound.
  const int flags = ok ? ::fcntl(fd, F_GETFL) : -1;
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::size_t>(info.st_size);
  return fd;
}

bool read_sound_file(const std::string& path, std::vector<unsigned char>& bytes) {
  std::size_t size = 0;
  const int fd = open_sound_file(path, size);
  if (fd < 0) return false;
  bool ok = true;
  bytes.resize(size);
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      ok = false;  // an error, or the file shrank under us
  }
  ::close(fd);
  return ok;
}
