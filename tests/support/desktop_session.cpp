/*
 * Builds the desktop for end-to-end runs. The constructor points HOME, the runtime folder, the
 * config folder and the PulseAudio client at private paths under the work folder. It then starts
 * openbox and a PulseAudio server, waits for each to answer, and throws with that process's log if
 * one does not. Recording runs parec on the null sink's monitor, one recording at a time, until
 * stop_recording interrupts it. An extra window comes from xlogo and is closed through wmctrl.
 */
#include "tests/support/desktop_session.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <stdexcept>

namespace {

// Reads a whole file as bytes; used only to put a process's log into an error message.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Formats a window id as wmctrl -i expects it, e.g. 4194305 gives "0x400001".
std::string hex(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

}  // namespace

ProgramOptions desktop_program() {
  ProgramOptions options;
  options.system_sound = true;
  return options;
}

DesktopSession::DesktopSession() : XSession("1280x800x24") {
  namespace fs = std::filesystem;
  const std::string home = work_dir() + "/home", run = work_dir() + "/run";
  const std::string socket = work_dir() + "/pulse.sock";
  fs::create_directories(home + "/.config/pulse");
  fs::create_directories(run);
  // The XDG runtime folder must be accessible to its owner only.
  chmod(run.c_str(), 0700);
  // A client that cannot reach the server must not start one of its own.
  std::ofstream(home + "/.config/pulse/client.conf") << "autospawn = no\n";
  // These are set before any process is started, so openbox, pulseaudio and the program all
  // inherit them.
  set_environment("HOME", home);
  set_environment("XDG_RUNTIME_DIR", run);
  set_environment("XDG_CONFIG_HOME", home + "/.config");
  set_environment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  set_environment("PULSE_SERVER", "unix:" + socket);

  start_process({"openbox", "--sm-disable"}, "openbox.log");
  // Polls for up to 10 s for a running window manager.
  if (!wait_until([&] { return window_manager_running(); }, 10))
    throw std::runtime_error("openbox did not start: " + read_file(work_dir() + "/openbox.log"));

  // Root needs no --system here: the server runs in this session only, with
  // its state in the private HOME and runtime folder.
  start_process({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr",
                 "--load=module-null-sink sink_name=t rate=44100 channels=2",
                 "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                "pulseaudio.log");
  // The socket's existence is not enough: pactl info must also succeed within 5 s, and this is
  // retried for up to 10 s.
  const bool answers = wait_until(
      [&] {
        if (!fs::exists(socket)) return false;
        try {
          run_tool({"pactl", "info"}, 5);
          return true;
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      10);
  if (!answers) throw std::runtime_error("pulseaudio did not start: " + read_file(work_dir() + "/pulseaudio.log"));
}

void DesktopSession::start_recording(const std::string& wav_file) {
  // Only one parec may run; stop_recording resets the id so that a new recording can start.
  if (recorder_pid_ > 0) throw std::runtime_error("already recording");
  recorder_pid_ = start_process({"parec", "-d", "t.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                                 "--latency-msec=10", "--file-format=wav", wav_file},
                                "parec.log");
  // The header comes at once; samples once the stream runs.
  const bool running = wait_until(
      [&] {
        std::error_code e;
        const auto size = std::filesystem::file_size(wav_file, e);
        // A WAV header is 44 bytes; 4410 more bytes of 16-bit stereo at 44,100 Hz is 25 ms of
        // sound, which shows the stream runs. The check is polled every 0.01 s for up to 5 s.
        return !e && size > 44 + 4410;
      },
      5, 0.01);
  if (!running) throw std::runtime_error("parec records nothing: " + read_file(work_dir() + "/parec.log"));
}

void DesktopSession::stop_recording() {
  // Stopping when nothing records does nothing.
  if (recorder_pid_ <= 0) return;
  // On SIGINT parec drains the stream and completes the file's header.
  stop_process(recorder_pid_, SIGINT);
  recorder_pid_ = -1;
}

unsigned long DesktopSession::open_other_window() {
  start_process({"xlogo", "-geometry", "200x200+40+40"}, "xlogo.log");
  // Waits up to 10 s for the xlogo window to appear.
  return wait_for_window("xlogo", 10, false);
}

void DesktopSession::wm_close(unsigned long window) { run_tool({"wmctrl", "-i", "-c", hex(window)}); }
