/*
 * Reads the /proc/self/exe link to find the running program's folder, and can make that folder the
 * working folder.
 */
#include "platform/host/program_folder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

std::string program_folder() {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !file.has_parent_path()) return {};
  return file.parent_path().string();
}

bool enter_program_folder() {
  const std::string folder = program_folder();
  // An empty result means the folder is unknown, so chdir is not tried.
  return !folder.empty() && chdir(folder.c_str()) == 0;
}
