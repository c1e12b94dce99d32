// A desktop session, as players have it, for end-to-end runs of the real
// program: the XSession's Xvfb with the openbox window manager and a
// PulseAudio server of its own (a null sink "t" whose monitor the test can
// record), all of them with a private HOME and runtime folder so that
// nothing of the machine's own settings comes in and nothing is left
// behind. Everything is stopped when the session ends.
//
//   DesktopSession desk;
//   desk.start_program(TW_PROGRAM, desktop_program());  // no ALSOFT_CONF
//   desk.start_recording(desk.work_dir() + "/heard.wav");
//   desk.wm_close(window);                              // wmctrl -c
#pragma once

#include <string>

#include "tests/support/xsession.h"

// Options that start the program as on a desktop: OpenAL Soft chooses its
// own backend, which finds the session's sound server.
ProgramOptions desktop_program();

class DesktopSession : public XSession {
 public:
  // Throws std::runtime_error if the window manager or the sound server
  // does not come up.
  DesktopSession();

  // Records what the server plays (the sink's monitor) into a 16-bit
  // stereo 44,100 Hz WAV file; returns once the recording runs.
  void start_recording(const std::string& wav_file);
  // Ends the recording and completes its file.
  void stop_recording();

  // Opens a second, small window (xlogo) and waits until it is shown;
  // returns its id.
  unsigned long open_other_window();

  // Asks the window manager to close the window, as its close button does.
  void wm_close(unsigned long window);

 private:
  int recorder_pid_ = -1;
};
