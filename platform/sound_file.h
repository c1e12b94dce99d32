// Reading a sound file from disk, whole. Only a regular file no larger than a
// sound file may be is read; anything else by that name is looked at and
// refused without being waited on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A descriptor of `path` open for reading, with the file's size, when it is
// such a file; -1 otherwise. The caller closes it.
int open_sound_file(const std::string& path, std::size_t& size);

// The whole file; false if it cannot be opened, sized or read.
bool read_sound_file(const std::string& path, std::vector<unsigned char>& bytes);
