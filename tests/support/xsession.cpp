/*
 * Starts an Xvfb server with its own temporary folder and drives programs and input against it for
 * end-to-end tests. The constructor starts the server and opens one Xlib connection.
 * start_program, start_process and run_tool spawn children with the session's DISPLAY and
 * variables, sending their output to log files in that folder. Window queries, focus, covers and
 * raw key events use the Xlib connection directly, while typing, clicking, layouts and screenshots
 * go through the xdotool, setxkbmap and import tools. The destructor kills the program and every
 * started process, closes the connection, stops the server and removes the folder; free functions
 * compare screenshots with pages of palette indices.
 */
#include "tests/support/xsession.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/surface.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream is checked after the write, so a missing directory or a full disk throws instead of
  // leaving a short file.
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The environment of this process with some variables replaced or added,
// and one (if named) taken out.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& changes,
                                          const std::string& removed = "") {
  // The map keeps one value per name, so a later assignment replaces an earlier one, and the
  // result comes out sorted by name. Entries without '=' are dropped.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Changes are applied in order, so of two changes with the same name the last wins;
  // XSession::environment relies on this to let per-call changes override session ones.
  for (const auto& [k, v] : changes) vars[k] = v;
  if (!removed.empty()) vars.erase(removed);
  std::vector<std::string> out;
  for (const auto& [k, v] : vars) out.push_back(k + "=" + v);
  return out;
}

struct ChildFds {
  int stdin_fd = -1, stdout_fd = -1, stderr_fd = -1;
  int fd3 = -1;  // given to the child as its descriptor 3
};

// fork and exec with the child's descriptors set up. The child gets SIGKILL
// if this process dies, so a crashed or killed test leaves no server behind.
int spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const ChildFds& fds) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The parent's pid is taken before fork so the child can tell whether the parent died before
  // prctl took effect. In that case getppid differs and the child exits at once.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (fds.stdin_fd >= 0) dup2(fds.stdin_fd, 0);
    if (fds.stdout_fd >= 0) dup2(fds.stdout_fd, 1);
    if (fds.stderr_fd >= 0) dup2(fds.stderr_fd, 2);
    if (fds.fd3 >= 0) dup2(fds.fd3, 3);
    // Closes every other descriptor up to 1023 so the child holds no stray pipe ends or logs. A
    // leaked write end would keep another reader from ever seeing end of file.
    const int keep = fds.fd3 >= 0 ? 4 : 3;
    for (int fd = keep; fd < 1024; ++fd) close(fd);
    execvpe(args[0], args.data(), envp.data());
    // A failed exec exits with 127, which exit_code_of then reports as 127.
    _exit(127);
  }
  return pid;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal reports 128 plus its number, so SIGKILL gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits up to `timeout_s` for a child to end; its exit code, or nothing.
std::optional<int> wait_child(int pid, double timeout_s) {
  const auto start = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return exit_code_of(status);
    // A waitpid error, such as a child already reaped, is reported as exit code -1, not as still
    // running.
    if (r < 0) return -1;
    if (seconds_since(start) >= timeout_s) return std::nullopt;
    // Polls every 5 ms; a timeout of 0 checks exactly once.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Display* dpy(void* x) { return static_cast<Display*>(x); }

}  // namespace

Rgb vga_colour(int index) {
  static const auto palette = default_palette();
  // Masking keeps any index inside the palette, so 300 reads entry 44. An entry holds red in bits
  // 16-23, green in bits 8-15 and blue in bits 0-7.
  const PaletteEntry e = palette[static_cast<std::size_t>(index) & 255];
  return {static_cast<std::uint8_t>(e >> 16), static_cast<std::uint8_t>(e >> 8), static_cast<std::uint8_t>(e)};
}

Image page_image(std::span<const std::uint8_t> indices) {
  Image img(page_width, page_height);
  // When the index span is shorter than the page, the remaining pixels keep the values Image was
  // constructed with.
  for (std::size_t i = 0; i < img.pixels.size() && i < indices.size(); ++i) img.pixels[i] = vga_colour(indices[i]);
  return img;
}

ImageDiff compare_images(const Image& got, const Image& want) {
  ImageDiff d;
  if (got.width != want.width || got.height != want.height) {
    d.size_mismatch = true;
    return d;
  }
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (!(got.at(x, y) == want.at(x, y))) {
        // Every differing pixel is counted, but only the first in row-major order is recorded.
        if (d.count++ == 0) d.x = x, d.y = y, d.got = got.at(x, y), d.want = want.at(x, y);
      }
  return d;
}

ImageDiff compare_scaled(const Image& screen, Rect area, const Image& page) {
  ImageDiff d;
  if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 || area.x + area.width > screen.width ||
      area.y + area.height > screen.height || page.empty()) {
    d.size_mismatch = true;
    return d;
  }
  for (int y = 0; y < area.height; ++y) {
    // Sampled at the pixel's centre, as a GL texture is.
    const int py = static_cast<int>((2L * y + 1) * page.height / (2L * area.height));
    for (int x = 0; x < area.width; ++x) {
      const int px = static_cast<int>((2L * x + 1) * page.width / (2L * area.width));
      const Rgb& got = screen.at(area.x + x, area.y + y);
      if (!(got == page.at(px, py))) {
        if (d.count++ == 0) d.x = area.x + x, d.y = area.y + y, d.got = got, d.want = page.at(px, py);
      }
    }
  }
  return d;
}

Image downsample(const Image& screen, Rect area, int width, int height) {
  Image out(width, height);
  // A bad area returns an image of the asked size, left as constructed.
  if (area.width <= 0 || area.height <= 0 || area.x < 0 || area.y < 0 || area.x + area.width > screen.width ||
      area.y + area.height > screen.height)
    return out;
  // Each output pixel is the single screen pixel at its cell's centre; pixels are not averaged.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.at(x, y) = screen.at(area.x + static_cast<int>((2L * x + 1) * area.width / (2L * width)),
                               area.y + static_cast<int>((2L * y + 1) * area.height / (2L * height)));
  return out;
}

std::string describe(const ImageDiff& d) {
  if (d.size_mismatch) return "sizes differ";
  if (d.count == 0) return "equal";
  char text[160];
  std::snprintf(text, sizeof text, "%ld pixels differ; first at (%d,%d): got %02X %02X %02X, want %02X %02X %02X",
                d.count, d.x, d.y, d.got.r, d.got.g, d.got.b, d.want.r, d.want.g, d.want.b);
  return text;
}

std::optional<Image> read_ppm(const std::string& bytes) {
  std::size_t pos = 0;
  auto skip_space = [&] {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(static_cast<unsigned char>(bytes[pos]))) {
        ++pos;
      } else {
        break;
      }
    }
  };
  auto number = [&]() -> long {
    skip_space();
    long v = 0;
    bool any = false;
    while (pos < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[pos]))) {
      v = v * 10 + (bytes[pos++] - '0');
      any = true;
      // Capping each number at 100000 keeps w*h*3 far from overflowing size_t.
      if (v > 100000) return -1;
    }
    return any ? v : -1;
  };
  if (bytes.compare(0, 2, "P6") != 0) return std::nullopt;
  pos = 2;
  const long w = number(), h = number(), maxval = number();
  if (w <= 0 || h <= 0 || maxval != 255) return std::nullopt;
  // Only one byte is skipped, not skip_space, so sample bytes that happen to look like whitespace
  // or '#' are not eaten.
  ++pos;  // the one whitespace byte before the samples
  const std::size_t need = static_cast<std::size_t>(w) * h * 3;
  // Truncated samples fail the read; extra bytes after them are ignored.
  if (bytes.size() < pos + need) return std::nullopt;
  Image img(static_cast<int>(w), static_cast<int>(h));
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + pos + i * 3);
    img.pixels[i] = {p[0], p[1], p[2]};
  }
  return img;
}

std::string keep_image(const Image& image, const std::string& name) {
  const std::string dir = std::string(TW_BINARY_DIR) + "/e2e-images";
  std::filesystem::create_directories(dir);
  const std::string ppm = dir + "/" + name + ".ppm";
  std::string bytes = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  for (const Rgb& p : image.pixels) bytes += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
  write_file(ppm, bytes);
  const std::string png = dir + "/" + name + ".png";
  // Converts the image to PNG with ImageMagick's convert. If convert fails or does not finish
  // within 20 s, the PPM stays and its path is returned.
  const int pid = spawn({"convert", ppm, png}, environment_with({}), {});
  if (wait_child(pid, 20) == 0) {
    std::filesystem::remove(ppm);
    return png;
  }
  return ppm;
}

XSession::XSession(const std::string& screen, std::vector<std::string> extra_args) {
  char dir_template[] = "/tmp/tw-e2e-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so dir_template then holds the created folder's name.
  if (!mkdtemp(dir_template)) throw std::runtime_error("cannot make a session folder");
  work_dir_ = dir_template;

  // Xvfb picks a free display number itself and writes it to descriptor 3
  // once it accepts connections.
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const int log = open((work_dir_ + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // -noreset keeps the server from resetting when its last client disconnects.
  std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", screen};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  // Xvfb's stdout and stderr both go to xvfb.log, whose text becomes the error if startup fails.
  server_pid_ = spawn(argv, environment_with({}), {-1, log, log, ready[1]});
  // The parent closes its write end so that, if Xvfb exits without writing, read returns 0 and the
  // loop ends.
  close(ready[1]);
  close(log);

  std::string number;
  const auto start = Clock::now();
  // Reads until a whole line has arrived, polling every 100 ms for up to 20 s.
  while (number.find('\n') == std::string::npos && seconds_since(start) < 20) {
    pollfd p{ready[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = read(ready[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(ready[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
    const std::string why = read_file(work_dir_ + "/xvfb.log");
    // The destructor does not run when a constructor throws, so the server and the folder are
    // cleaned up here.
    stop_server();
    std::filesystem::remove_all(work_dir_);
    throw std::runtime_error("Xvfb did not start: " + why);
  }
  display_ = ":" + number;
  x_ = XOpenDisplay(display_.c_str());
  if (!x_) {
    stop_server();
    std::filesystem::remove_all(work_dir_);
    throw std::runtime_error("Xvfb at " + display_ + " does not answer");
  }
}

XSession::~XSession() {
  stop_program();
  while (!process_pids_.empty()) stop_process(process_pids_.back());
  if (x_) XCloseDisplay(dpy(x_));
  x_ = nullptr;
  stop_server();
  std::error_code ignored;
  std::filesystem::remove_all(work_dir_, ignored);
}

void XSession::stop_program() {
  // Once program_exit_ holds a value the child has been reaped, so a second call sends no signal.
  if (program_pid_ > 0 && !program_exit_) {
    kill(program_pid_, SIGKILL);
    program_exit_ = wait_child(program_pid_, 10);
  }
}

void XSession::stop_server() {
  if (server_pid_ <= 0) return;
  kill(server_pid_, SIGTERM);
  // SIGTERM first, with up to 5 s to exit, then SIGKILL.
  if (!wait_child(server_pid_, 5)) {
    kill(server_pid_, SIGKILL);
    wait_child(server_pid_, 5);
  }
  server_pid_ = -1;
}

void XSession::kill_server() {
  // Unlike stop_server, this drops the connection and sends SIGKILL at once, without a SIGTERM
  // first.
  if (x_) XCloseDisplay(dpy(x_));
  x_ = nullptr;
  if (server_pid_ <= 0) return;
  kill(server_pid_, SIGKILL);
  wait_child(server_pid_, 5);
  server_pid_ = -1;
}

void XSession::set_environment(const std::string& name, const std::string& value) {
  // Appended rather than replaced; a later setting of the same name wins, and it applies only to
  // children spawned afterwards.
  environment_.emplace_back(name, value);
}

std::vector<std::string> XSession::environment(const std::vector<std::pair<std::string, std::string>>& changes,
                                               const std::string& removed) const {
  auto all = environment_;
  // DISPLAY comes after the session's variables and before the per-call changes, so only a
  // per-call change can override it.
  all.emplace_back("DISPLAY", display_);
  all.insert(all.end(), changes.begin(), changes.end());
  return environment_with(all, removed);
}

int XSession::start_process(const std::vector<std::string>& argv, const std::string& log_name) {
  // A second process with the same log name truncates the earlier log.
  const int log = open((work_dir_ + "/" + log_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_in = open("/dev/null", O_RDONLY);
  const int pid = spawn(argv, environment(), {null_in, log, log, -1});
  close(log);
  close(null_in);
  // Recorded so that the destructor stops it if the test does not.
  process_pids_.push_back(pid);
  return pid;
}

int XSession::stop_process(int pid, int signal) {
  // The pid is dropped from the list before it is signalled. If it has not ended even after
  // SIGKILL and a further 5 s, the result is -1.
  std::erase(process_pids_, pid);
  kill(pid, signal);
  auto code = wait_child(pid, 5);
  if (!code) {
    kill(pid, SIGKILL);
    code = wait_child(pid, 5);
  }
  return code.value_or(-1);
}

void XSession::start_program(const std::string& path, const ProgramOptions& options) {
  // program_pid_ stays set after the program exits, so a second start in the same session always
  // throws.
  if (program_pid_ > 0) throw std::runtime_error("this session already started its program");
  const std::string conf = work_dir_ + "/alsoft.conf";
  // With system_sound no configuration is written, and ALSOFT_CONF is removed from the child's
  // environment so that an inherited value does not apply.
  if (options.system_sound) {
    // Nothing written: the program is to find its sound device itself.
  } else if (options.wave_file.empty()) {
    write_file(conf, "[general]\ndrivers = null\n");
  } else {
    write_file(conf, "[general]\ndrivers = wave\nsample-type = int16\n\n[wave]\nfile = " +
                         std::filesystem::absolute(options.wave_file).string() + "\n");
  }
  auto changes = options.environment;
  // Inserted first so that a caller's own ALSOFT_CONF in options.environment overrides it.
  if (!options.system_sound) changes.insert(changes.begin(), {"ALSOFT_CONF", conf});
  const int log = open((work_dir_ + "/program.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int null_in = open("/dev/null", O_RDONLY);
  program_pid_ = spawn({path}, environment(changes, options.system_sound ? "ALSOFT_CONF" : ""),
                       {null_in, log, log, -1});
  close(log);
  close(null_in);
}

bool XSession::program_running() {
  if (program_pid_ <= 0 || program_exit_) return false;
  // A zero timeout checks once without blocking; once the program has ended, its exit code is
  // cached in program_exit_.
  program_exit_ = wait_child(program_pid_, 0);
  return !program_exit_;
}

std::optional<int> XSession::wait_exit(double timeout_s) {
  if (program_pid_ <= 0) return std::nullopt;
  // Gives nothing when no program was started or it is still running after the timeout.
  if (!program_exit_) program_exit_ = wait_child(program_pid_, timeout_s);
  return program_exit_;
}

std::string XSession::program_output() const { return read_file(work_dir_ + "/program.log"); }

std::vector<unsigned long> XSession::find_windows(const std::string& name) {
  std::vector<unsigned long> found;
  Display* d = dpy(x_);
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count)) return found;
  // A window that vanishes meanwhile is an X error, not a failure of the test.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  auto named = [&](Window w) {
    char* window_name = nullptr;
    // XFetchName can succeed for a window that has no name, leaving the pointer null, so both are
    // checked.
    const bool same = XFetchName(d, w, &window_name) && window_name && name == window_name;
    if (window_name) XFree(window_name);
    return same;
  };
  for (unsigned i = 0; i < count; ++i) {
    if (named(children[i])) {
      found.push_back(children[i]);
      continue;
    }
    // A window manager's frame holds the client window.
    Window* inner = nullptr;
    unsigned inner_count = 0;
    // Only one level below the root's children is searched.
    if (XQueryTree(d, children[i], &root_return, &parent, &inner, &inner_count)) {
      for (unsigned k = 0; k < inner_count; ++k)
        if (named(inner[k])) found.push_back(inner[k]);
      if (inner) XFree(inner);
    }
  }
  if (children) XFree(children);
  // XSync makes the server answer every queued request while the ignoring handler is still
  // installed; without it, errors could arrive after the old handler is back.
  XSync(d, False);
  XSetErrorHandler(previous);
  return found;
}

std::optional<WindowGeometry> XSession::window_geometry(unsigned long window) {
  Display* d = dpy(x_);
  // A window that vanished between the look-up and this call is an X error,
  // not a failure of the test process.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes a{};
  const bool ok = XGetWindowAttributes(d, window, &a) != 0;
  int rx = 0, ry = 0;
  Window child;
  // The window's origin is translated to root coordinates, so a client inside a frame gets its
  // position on the screen.
  const bool placed = ok && XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!ok || !placed) return std::nullopt;
  // IsViewable needs the window and all of its ancestors mapped.
  return WindowGeometry{rx, ry, a.width, a.height, a.map_state == IsViewable};
}

unsigned long XSession::wait_for_window(const std::string& name, double timeout_s, bool give_focus) {
  unsigned long found = 0;
  // wait_until's result is ignored; found stays 0 if no matching window became viewable in time.
  // The first viewable match is the one taken.
  wait_until(
      [&] {
        for (unsigned long w : find_windows(name)) {
          const auto g = window_geometry(w);
          if (g && g->viewable) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout_s, 0.02);
  if (found && give_focus) focus_window(found);
  return found;
}

void XSession::focus_window(unsigned long window) {
  Display* d = dpy(x_);
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  XSetErrorHandler(previous);
}

unsigned long XSession::focused_window() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy(x_), &focus, &revert);
  // PointerRoot is reported as 0, the same as no focus at all.
  return focus == PointerRoot ? 0 : focus;
}

void XSession::close_window(unsigned long window) {
  Display* d = dpy(x_);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  // The standard WM_DELETE_WINDOW request, as a window manager sends it; whether the window
  // actually closes is up to the program.
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XSendEvent(d, window, False, NoEventMask, &ev);
  XSync(d, False);
  XSetErrorHandler(previous);
}

std::vector<unsigned long> XSession::property_words(unsigned long window, const char* name, unsigned long type) {
  Display* d = dpy(x_);
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> words;
  // Reads at most 1024 items; any remainder in `after` is ignored. A property of another type or
  // format gives an empty result.
  if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      actual == type && format == 32 && data) {
    // Xlib hands format-32 items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    words.assign(items, items + count);
  }
  if (data) XFree(data);
  XSync(d, False);
  XSetErrorHandler(previous);
  return words;
}

std::vector<std::string> XSession::window_states(unsigned long window) {
  std::vector<std::string> names;
  for (unsigned long atom : property_words(window, "_NET_WM_STATE", XA_ATOM)) {
    char* n = XGetAtomName(dpy(x_), atom);
    // Names are copied into the vector and the Xlib string is then freed.
    if (n) names.emplace_back(n), XFree(n);
  }
  return names;
}

unsigned long XSession::active_window() {
  const auto w = property_words(DefaultRootWindow(dpy(x_)), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return w.empty() ? 0 : w[0];
}

std::vector<unsigned long> XSession::stacking_order() {
  return property_words(DefaultRootWindow(dpy(x_)), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

bool XSession::window_manager_running() {
  // The property is set on the root by a window manager that follows the EWMH convention; without
  // one the list is empty.
  return !property_words(DefaultRootWindow(dpy(x_)), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

std::string XSession::run_tool(const std::vector<std::string>& argv, double timeout_s) {
  int out[2];
  // stdout comes back through the pipe, and stderr goes to tool.log for the error message.
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  const int err = open((work_dir_ + "/tool.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int pid = spawn(argv, environment(), {-1, out[1], err, -1});
  close(out[1]);
  close(err);
  std::string text;
  const auto start = Clock::now();
  bool open_pipe = true;
  // Reads until end of file or the timeout, polling every 50 ms.
  while (open_pipe && seconds_since(start) < timeout_s) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[65536];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) open_pipe = false;
      else text.append(buf, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  // After end of file the child gets whatever time is left to exit; if the time ran out with the
  // pipe still open, its exit is checked only once.
  const auto code = wait_child(pid, open_pipe ? 0 : std::max(0.0, timeout_s - seconds_since(start)));
  if (!code) {
    kill(pid, SIGKILL);
    wait_child(pid, 5);
    throw std::runtime_error(argv[0] + " did not finish in time");
  }
  // A nonzero exit throws with the tool's stderr in the message.
  if (*code != 0) throw std::runtime_error(argv[0] + " failed: " + read_file(work_dir_ + "/tool.log"));
  return text;
}

void XSession::key(const std::string& keys, int delay_ms) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delay_ms)};
  std::istringstream words(keys);
  // Keys are split on whitespace, and each word becomes its own xdotool argument.
  for (std::string k; words >> k;) argv.push_back(k);
  run_tool(argv);
}

void XSession::key_sequence(const std::vector<std::string>& keys, int delay_ms) {
  std::vector<std::string> argv = {"xdotool", "key", "--delay", std::to_string(delay_ms)};
  argv.insert(argv.end(), keys.begin(), keys.end());
  // The timeout is 20 s plus twice the total delay, so 100 keys at 50 ms allow 30 s.
  run_tool(argv, 20 + 2.0 * keys.size() * delay_ms / 1000);
}

void XSession::key_down(const std::string& keys) { run_tool({"xdotool", "keydown", keys}); }

void XSession::key_up(const std::string& keys) { run_tool({"xdotool", "keyup", keys}); }

void XSession::click(int x, int y) {
  // Moves to absolute screen coordinates, then clicks button 1.
  run_tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

unsigned long XSession::open_cover(Rect area, Rgb colour) {
  Display* d = dpy(x_);
  XSetWindowAttributes a{};
  // override_redirect keeps a window manager from framing or placing the cover, so it lands
  // exactly on `area`.
  a.override_redirect = True;
  // The session's screens are TrueColor: a pixel is its red, green and blue.
  a.background_pixel = static_cast<unsigned long>(colour.r) << 16 | colour.g << 8 | colour.b;
  const Window cover = XCreateWindow(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.width),
                                     static_cast<unsigned>(area.height), 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(d, cover);
  // The server paints the background as it maps the window.
  XSync(d, False);
  return cover;
}

void XSession::close_cover(unsigned long cover) {
  Display* d = dpy(x_);
  XDestroyWindow(d, cover);
  XSync(d, False);
}

void XSession::type(const std::string& text, int delay_ms) {
  // "--" ends xdotool's options, so text that starts with '-' is typed rather than parsed.
  run_tool({"xdotool", "type", "--delay", std::to_string(delay_ms), "--", text});
}

void XSession::set_layout(const std::string& layouts, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {"setxkbmap", "-layout", layouts};
  // Each option is passed as its own -option pair.
  for (const auto& o : options) argv.insert(argv.end(), {"-option", o});
  run_tool(argv);
}

void XSession::lock_group(int group) {
  Display* d = dpy(x_);
  if (!XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned>(group)))
    throw std::runtime_error("the X server has no XKB");
  XSync(d, False);
}

unsigned XSession::keycode_of(unsigned long keysym, int group, int level) {
  Display* d = dpy(x_);
  // Asked for each time: the keymap of a moment ago may have been replaced.
  XkbDescPtr xkb = XkbGetMap(d, XkbAllClientInfoMask, XkbUseCoreKbd);
  if (!xkb) throw std::runtime_error("the X server has no XKB keymap");
  unsigned found = 0;
  // The search stops at the first match, so the lowest keycode that types the keysym wins; 0 means
  // none does.
  for (unsigned keycode = xkb->min_key_code; keycode <= xkb->max_key_code && !found; ++keycode) {
    const auto kc = static_cast<KeyCode>(keycode);
    const int groups = XkbKeyNumGroups(xkb, kc);
    if (groups == 0) continue;
    // A key with fewer groups (Return, Shift) types in a group it lacks
    // what its own rule for such groups gives, as the server does.
    int g = group;
    if (g >= groups) {
      const unsigned info = XkbKeyGroupInfo(xkb, kc);
      switch (XkbOutOfRangeGroupAction(info)) {
        case XkbRedirectIntoRange: {
          const int target = XkbOutOfRangeGroupNumber(info);
          // A redirect target the key lacks falls back to group 0.
          g = target < groups ? target : 0;
          break;
        }
        case XkbClampIntoRange: g = groups - 1; break;
        // Wrapping: asking for group 3 on a key with 2 groups uses group 1.
        default: g %= groups; break;
      }
    }
    // A level beyond the group's width cannot match.
    if (level < XkbKeyGroupWidth(xkb, kc, g) && XkbKeySymEntry(xkb, kc, level, g) == keysym) found = keycode;
  }
  // The map is fetched and freed on every call.
  XkbFreeKeyboard(xkb, 0, True);
  return found;
}

void XSession::press_keycode(unsigned keycode) {
  Display* d = dpy(x_);
  // XSync waits until the server has processed the event; tap_keycode presses and releases with no
  // pause between them.
  if (!XTestFakeKeyEvent(d, keycode, True, CurrentTime)) throw std::runtime_error("the X server has no XTEST");
  XSync(d, False);
}

void XSession::release_keycode(unsigned keycode) {
  Display* d = dpy(x_);
  if (!XTestFakeKeyEvent(d, keycode, False, CurrentTime)) throw std::runtime_error("the X server has no XTEST");
  XSync(d, False);
}

void XSession::tap_keycode(unsigned keycode) {
  press_keycode(keycode);
  release_keycode(keycode);
}

Image XSession::screenshot() {
  // import captures the root window as an 8-bit PPM on its stdout, which read_ppm then parses.
  const auto img = read_ppm(run_tool({"import", "-window", "root", "-depth", "8", "ppm:-"}));
  if (!img) throw std::runtime_error("unreadable screenshot");
  return *img;
}

Image XSession::screenshot_page() {
  const Image screen = screenshot();
  // The page is sampled from the whole screen.
  return downsample(screen, {0, 0, screen.width, screen.height});
}

bool XSession::wait_until(const std::function<bool()>& condition, double timeout_s, double poll_s) {
  const auto start = Clock::now();
  for (;;) {
    // The condition runs at least once, even with a zero timeout, and the time is checked only
    // after each try.
    if (condition()) return true;
    if (seconds_since(start) >= timeout_s) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(poll_s));
  }
}
