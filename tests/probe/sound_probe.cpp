// Runs a script of sound operations against the real OpenAL Soft output that
// ALSOFT_CONF chooses, with a housekeeping thread servicing the sounds as the
// program's does. The capture tests start it once per capture, since OpenAL
// reads its configuration only once in a process.
//
//   sound_probe DIR COMMAND...
//
// DIR becomes the current folder. Commands:
//   open NAME      prints "open NAME -> HANDLE"
//   play H, loop H, stop H, close H
//   playfile NAME
//   wait MS        real time
//   mark LABEL     prints "mark LABEL MS": the output's own clock, the time
//                  of the sound mixed so far, which is where in the capture
//                  the next operation lands even when the mixer runs late
// After each command a pending run-time error is printed as "error CODE" and
// cleared. Exit code 0 after the script, or what init_sound_output gave.
#include <AL/alc.h>
#include <AL/alext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/control.h"
#include "platform/host/real_host.h"
#include "platform/runtime.h"
#include "platform/sound.h"

namespace {

double output_clock_ms() {
  static const auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
      alcGetProcAddress(nullptr, "alcGetInteger64vSOFT"));
  ALCint64SOFT ns = -1'000'000;
  if (get != nullptr) get(static_cast<ALCdevice*>(rt().sound.device), ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  return static_cast<double>(ns) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: sound_probe DIR COMMAND...\n");
    return 2;
  }
  static RealHost real_host;
  static Runtime runtime;
  runtime.host = &real_host;
  install_runtime(&runtime);
  init_sound_output();

  std::atomic<bool> done{false};  // relaxed: it carries no other data
  std::thread housekeeping([&] {
    while (!done.load(std::memory_order_relaxed)) {
      host().sleep_ms(15);
      host().sleep_ms(1);
      service_sounds();
    }
  });

  int status = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string command = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs an argument\n", command.c_str());
      status = 2;
      break;
    }
    const std::string argument = argv[++i];
    const auto handle = static_cast<std::int32_t>(std::strtol(argument.c_str(), nullptr, 10));
    if (command == "open")
      std::printf("open %s -> %d\n", argument.c_str(), sound_open_file(argument));
    else if (command == "play")
      play_sound(handle);
    else if (command == "loop")
      loop_sound(handle);
    else if (command == "stop")
      stop_sound(handle);
    else if (command == "close")
      close_sound(handle);
    else if (command == "playfile")
      sound_play_file(argument);
    else if (command == "wait")
      std::this_thread::sleep_for(std::chrono::milliseconds(handle));
    else if (command == "mark")
      std::printf("mark %s %.3f\n", argument.c_str(), output_clock_ms());
    else {
      std::fprintf(stderr, "unknown command %s\n", command.c_str());
      status = 2;
      break;
    }
    if (error_pending()) {
      std::printf("error %u\n", rt().control.current_error.load());
      rt().control.current_error.store(0);
    }
  }
  std::fflush(stdout);
  done.store(true, std::memory_order_relaxed);
  housekeeping.join();
  close_sound_output();
  return status;
}
