// End-to-end runs of the real program: an Xvfb of our own on a free display,
// the program started on it with its sound routed by an OpenAL Soft config
// that the session writes, keys through xdotool (or by keycode through XTest
// under a layout the test sets), screenshots through
// ImageMagick's import, and everything stopped and removed when the session ends,
// also when a test fails half-way.
//
//   XSession x;                                 // Xvfb 1280x800x24
//   x.start_program(TW_PROGRAM);                // silent (OpenAL null backend)
//   const unsigned long win = x.wait_for_window("Untitled", 10);
//   x.key("d");                                 // xdotool key syntax: "ctrl+Pause", "alt+Return"
//   Image page = x.screenshot_page();           // the screen sampled to 320x200
//   x.close_window(win);                        // WM_DELETE_WINDOW, as a window manager sends it
//   EXPECT_EQ(x.wait_exit(5), 0);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top left

  Image() = default;
  Image(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
};

// The colour of a page colour index in the VGA default palette.
Rgb vga_colour(int index);
// A 320x200 page of palette indices as the screen should show it.
Image page_image(std::span<const std::uint8_t> indices);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// How two pictures differ: the number of differing pixels and the first one.
struct ImageDiff {
  long count = 0;
  int x = -1, y = -1;
  Rgb got, want;
  bool size_mismatch = false;
  explicit operator bool() const { return count != 0 || size_mismatch; }
};
ImageDiff compare_images(const Image& got, const Image& want);
// Compares the `area` of a screenshot with `page` scaled to that area by
// nearest-pixel sampling, so a picture stretched without filtering matches
// exactly and a filtered or shifted one does not.
ImageDiff compare_scaled(const Image& screen, Rect area, const Image& page);
std::string describe(const ImageDiff& d);
// The `area` of a screenshot sampled down to width x height at the pixels'
// centres: the page that a picture scaled without filtering shows.
Image downsample(const Image& screen, Rect area, int width = 320, int height = 200);

// Reads a binary PPM (P6, maxval 255).
std::optional<Image> read_ppm(const std::string& bytes);
// Writes the image as PNG under <build>/e2e-images/ for a person to look at;
// returns the path (for a failure message).
std::string keep_image(const Image& image, const std::string& name);

struct ProgramOptions {
  // Empty: silence (OpenAL Soft's null backend). Else the mix is written to
  // this WAV file, 16-bit; its header is complete once the program closed
  // its sound device.
  std::string wave_file;
  // Extra environment variables for the program, e.g. TSAN_OPTIONS.
  std::vector<std::pair<std::string, std::string>> environment;
  // No ALSOFT_CONF at all: OpenAL Soft picks its own backend, as on a
  // desktop (wave_file is then unused).
  bool system_sound = false;
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // client area, root coordinates
  bool viewable = false;
};

class XSession {
 public:
  // Starts Xvfb with `-screen 0 <screen>` and any extra server arguments, and
  // waits until it answers. Throws std::runtime_error if it does not.
  explicit XSession(const std::string& screen = "1280x800x24", std::vector<std::string> extra_args = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const std::string& display() const { return display_; }
  // An environment variable for everything the session starts from now on:
  // the program, other processes and the tools.
  void set_environment(const std::string& name, const std::string& value);
  // A fresh folder of this session, removed with it.
  const std::string& work_dir() const { return work_dir_; }

  // Kills the X server (SIGKILL) under whatever still runs on it. The
  // session's own connection is closed first; no method that talks to the
  // server may be called after this.
  void kill_server();

  // Starts the program on this display; its output goes to program_output().
  void start_program(const std::string& path, const ProgramOptions& options = {});
  bool program_running();
  // The program's process id, or -1 before it started.
  int program_pid() const { return program_pid_; }
  // The exit code once the program has ended (128 + n if signal n ended
  // it), or nothing if it is still running after `timeout_s`.
  std::optional<int> wait_exit(double timeout_s);
  // What the program wrote to stdout and stderr so far.
  std::string program_output() const;
  // Kills the program if it still runs.
  void stop_program();

  // Starts another process on this display (a window manager, a sound
  // server, a second window); its output goes to <work_dir>/<log_name>.
  // Whatever is still running when the session ends is stopped then, the
  // last started first, after the program and before the X server.
  int start_process(const std::vector<std::string>& argv, const std::string& log_name);
  // Sends `signal` and waits for the process to end (SIGKILL after 5 s).
  // Its exit code, as wait_exit gives it.
  int stop_process(int pid, int signal = 15);
  // Runs a tool on this display and returns its stdout; throws if it fails
  // or takes longer than `timeout_s`.
  std::string run_tool(const std::vector<std::string>& argv, double timeout_s = 20);

  // Waits until a viewable top-level window with this name exists, gives it
  // the keyboard focus (unless a window manager is to do that) and returns
  // its id; 0 if none came within the time.
  unsigned long wait_for_window(const std::string& name, double timeout_s, bool give_focus = true);
  // The top-level windows with this name that exist now, also those that a
  // window manager has put into a frame of its own.
  std::vector<unsigned long> find_windows(const std::string& name);
  std::optional<WindowGeometry> window_geometry(unsigned long window);
  void focus_window(unsigned long window);
  // The window that has the keyboard focus now (XGetInputFocus); 0 for none.
  unsigned long focused_window();
  // Sends WM_DELETE_WINDOW, the message a window manager sends for the close box.
  void close_window(unsigned long window);

  // What a window manager says (EWMH): the names of the window's
  // _NET_WM_STATE atoms ("_NET_WM_STATE_FULLSCREEN"), the window that has
  // the keyboard (_NET_ACTIVE_WINDOW, 0 for none), and its client windows
  // from the bottom of the stack to the top (_NET_CLIENT_LIST_STACKING).
  std::vector<std::string> window_states(unsigned long window);
  unsigned long active_window();
  std::vector<unsigned long> stacking_order();
  bool window_manager_running();

  // Key names as xdotool takes them: "d", "Return", "ctrl+Pause", "alt+F4";
  // `delay_ms` between keys (0: one burst, the keys of a chord are always
  // pressed and released at once).
  void key(const std::string& keys, int delay_ms = 30);
  void key_down(const std::string& keys);
  void key_up(const std::string& keys);
  // Keys typed in one go, a press and a release every `delay_ms`.
  void key_sequence(const std::vector<std::string>& keys, int delay_ms);
  // A click of the left mouse button at a point of the screen.
  void click(int x, int y);

  // Puts a window of one colour over `area` of the screen, above all others
  // and out of any window manager's hands (override-redirect), as another
  // program's window would lie over the game; returns once it is on the
  // screen. close_cover takes it away again, leaving the area exposed.
  unsigned long open_cover(Rect area, Rgb colour);
  void close_cover(unsigned long cover);
  // Types a text, character by character, `delay_ms` apart.
  void type(const std::string& text, int delay_ms = 30);

  // Keyboard layouts and keys by keycode, for what a layout makes of a key.
  // xdotool looks a keysym up itself and locks another group to type it,
  // so tests of layouts press keycodes through XTest on our own connection.
  // `layouts` as setxkbmap takes them ("ru,us"), each option as one -option.
  void set_layout(const std::string& layouts, const std::vector<std::string>& options = {});
  // Locks the keyboard's group (0 is the first layout) and waits until the
  // server has done it.
  void lock_group(int group);
  // The keycode whose key types `keysym` in that group at that level (0
  // plain, 1 Shift, 2 AltGr, 3 Shift+AltGr), from the keymap the server has
  // now; 0 if no key does.
  unsigned keycode_of(unsigned long keysym, int group, int level = 0);
  // A press or a release of the key, sent and taken in by the server.
  void press_keycode(unsigned keycode);
  void release_keycode(unsigned keycode);
  void tap_keycode(unsigned keycode);

  // The whole screen.
  Image screenshot();
  // The whole screen sampled down to the 320x200 page at the pixels'
  // centres, as the window's texture samples the page: a picture stretched
  // without filtering gives the page back exactly, whatever the scale.
  Image screenshot_page();

  // Polls `condition` every `poll_s` until it holds or `timeout_s` passed.
  static bool wait_until(const std::function<bool()>& condition, double timeout_s, double poll_s = 0.05);

 private:
  std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& changes = {},
                                       const std::string& removed = "") const;
  std::vector<unsigned long> property_words(unsigned long window, const char* name, unsigned long type);
  void stop_server();

  std::string work_dir_;
  std::string display_;
  int server_pid_ = -1;
  int program_pid_ = -1;
  std::optional<int> program_exit_;
  std::vector<std::pair<std::string, std::string>> environment_;
  std::vector<int> process_pids_;  // started by start_process and not yet stopped
  void* x_ = nullptr;  // our own Xlib connection (Display*)
};
