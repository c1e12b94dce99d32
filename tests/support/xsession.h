// End-to-end runs of the real program: an Xvfb of our own on a free display,
// the program started on it with its sound routed by an OpenAL Soft config
// that the session writes, keys through xdotool, screenshots through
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

  // Waits until a viewable top-level window with this name exists, gives it
  // the keyboard focus and returns its id; 0 if none came within the time.
  unsigned long wait_for_window(const std::string& name, double timeout_s);
  // The top-level windows with this name that exist now.
  std::vector<unsigned long> find_windows(const std::string& name);
  std::optional<WindowGeometry> window_geometry(unsigned long window);
  void focus_window(unsigned long window);
  // Sends WM_DELETE_WINDOW, the message a window manager sends for the close box.
  void close_window(unsigned long window);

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
  // Types a text, character by character, `delay_ms` apart.
  void type(const std::string& text, int delay_ms = 30);

  // The whole screen.
  Image screenshot();
  // The whole screen sampled down to the 320x200 page at the pixels'
  // centres, as the window's texture samples the page: a picture stretched
  // without filtering gives the page back exactly, whatever the scale.
  Image screenshot_page();

  // Polls `condition` every `poll_s` until it holds or `timeout_s` passed.
  static bool wait_until(const std::function<bool()>& condition, double timeout_s, double poll_s = 0.05);

 private:
  std::string run_tool(const std::vector<std::string>& argv, double timeout_s = 20);
  void stop_program();
  void stop_server();

  std::string work_dir_;
  std::string display_;
  int server_pid_ = -1;
  int program_pid_ = -1;
  std::optional<int> program_exit_;
  void* x_ = nullptr;  // our own Xlib connection (Display*)
};
