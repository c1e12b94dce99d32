// The real program measured as a whole, under an Xvfb of its own at
// 1280x800x24: 5 s at the title, 10 s of play with the snake moving on every
// frame, 5 s paused. For each: the CPU of the game thread, of the
// presentation (the main thread and the GL driver's threads) and of the
// process, the presented frames a second and the intervals between buffer
// swaps (logged by the swap_log preload). Beside it, in the same run, a plain
// SDL2 program streaming a changing page full screen at 60 frames a second,
// and the time of 6000 bare sched_yield calls, the game thread's floor per
// frame.
//
//   program_bench PROGRAM SWAP_LOG_SO SDL_STREAM [--cpus 0,1]
//
// --cpus holds the measured programs (not the X server) to those cores.
// Prints a table and whether each mark was met; exits non-zero only when the
// measurement itself failed.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/program/thread_cpu.h"
#include "tests/support/screen_text.h"
#include "tests/support/swap_log.h"
#include "tests/support/xsession.h"

extern char** environ;

namespace {

constexpr double frame_rate = 60;

std::uint64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u + t.tv_nsec;
}

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// The median of many runs of 6000 yields, in ms.
double yield_floor_ms() {
  std::vector<double> runs;
  for (int r = 0; r < 101; ++r) {
    const std::uint64_t start = now_ns();
    for (int i = 0; i < 6000; ++i) sched_yield();
    runs.push_back((now_ns() - start) / 1e6);
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  return runs[runs.size() / 2];
}

bool is_gl_driver_thread(const std::string& name) { return name.rfind("llvmpipe", 0) == 0; }

struct Measured {
  std::string state;
  double game = 0, presentation = 0, process = 0;
  double frames_per_s = 0, uploads_per_s = 0;
  double interval_median_ms = 0, interval_p99_ms = 0;
};

struct Span {
  ProcessCpu before, after;
  std::uint64_t start_ns = 0, end_ns = 0;
};

void measure_cpu(int pid, const Span& span, Measured& m) {
  m.process = process_share(span.before, span.after);
  m.game = threads_share(span.before, span.after, [](int, const std::string& n) { return n == "game"; });
  m.presentation = threads_share(span.before, span.after, [pid](int tid, const std::string& n) {
    return tid == pid || is_gl_driver_thread(n);
  });
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

void measure_swaps(const std::vector<GlEventRecord>& log, const Span& span, Measured& m) {
  std::vector<std::uint64_t> swaps;
  int uploads = 0;
  for (const GlEventRecord& r : log) {
    if (r.ns < span.start_ns || r.ns >= span.end_ns) continue;
    if (r.event == static_cast<std::uint64_t>(GlEvent::swap)) swaps.push_back(r.ns);
    else ++uploads;
  }
  const double seconds = (span.end_ns - span.start_ns) / 1e9;
  m.frames_per_s = swaps.size() / seconds;
  m.uploads_per_s = uploads / seconds;
  std::vector<double> intervals;
  for (std::size_t i = 1; i < swaps.size(); ++i) intervals.push_back((swaps[i] - swaps[i - 1]) / 1e6);
  m.interval_median_ms = percentile(intervals, 0.5);
  m.interval_p99_ms = percentile(intervals, 0.99);
}

template <typename During>
Span measure_span(int pid, double seconds, During during) {
  Span span;
  span.before = read_process_cpu(pid);
  span.start_ns = now_ns();
  during(span.start_ns + static_cast<std::uint64_t>(seconds * 1e9));
  while (now_ns() < span.start_ns + static_cast<std::uint64_t>(seconds * 1e9)) sleep_s(0.01);
  span.after = read_process_cpu(pid);
  span.end_ns = now_ns();
  return span;
}

void idle(std::uint64_t) {}

// Keys come every 5 ms, faster than frames, so every frame's polling finds
// at least one and the snake moves on every frame. They are sent in one
// sequence, since starting xdotool anew leaves frames without a key.
constexpr int key_delay_ms = 5;
constexpr int square_side = 60;

// From the start (100, 50) down below the band where pellets and prey are
// placed (y 25 to 99), so that the snake rarely eats while it is measured.
void steer_below_the_field(XSession& x) {
  x.key_sequence(std::vector<std::string>(square_side, "x"), key_delay_ms);
}

// Round a square there for `seconds`.
void steer_round(XSession& x, double seconds) {
  static const char* sides[] = {"d", "x", "a", "w"};
  std::vector<std::string> keys;
  for (int i = 0; i < static_cast<int>(seconds * 1000 / key_delay_ms); ++i)
    keys.emplace_back(sides[i / square_side % 4]);
  x.key_sequence(keys, key_delay_ms);
}

// The SDL2 yardstick on the same display: whole process, and its main thread
// with the GL driver's threads.
Measured measure_sdl_stream(const std::string& path, const std::string& display, const std::string& log_path) {
  const double run_s = 7, settle_s = 1.5, span_s = 5;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string seconds = std::to_string(run_s);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(seconds.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0)
    throw std::runtime_error("cannot start " + path);
  posix_spawn_file_actions_destroy(&actions);
  sleep_s(settle_s);
  const Span span = measure_span(pid, span_s, idle);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the SDL2 program failed, see " + log_path);
  Measured m;
  m.state = "SDL2 program, 1280x800";
  measure_cpu(pid, span, m);
  std::ifstream in(log_path);
  std::string word;
  double frames = 0, secs = 0;
  int width = 0, height = 0;
  while (in >> word) {
    if (word == "output") in >> width >> height;
    if (word == "frames") in >> frames >> word >> secs;
  }
  // A yardstick that drew fewer pixels than the program would flatter it.
  if (width != 1280 || height != 800)
    throw std::runtime_error("the SDL2 program drew " + std::to_string(width) + "x" + std::to_string(height));
  m.frames_per_s = secs > 0 ? frames / secs : 0;
  return m;
}

void hold_to_cpus(const std::string& list) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::istringstream in(list);
  for (std::string cpu; std::getline(in, cpu, ',');) CPU_SET(std::stoi(cpu), &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("cannot hold to cpus " + list);
}

std::string pct(double share) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", share * 100);
  return buf;
}

void print_row(const Measured& m, bool swaps) {
  const double other = m.process - m.presentation - std::max(m.game, 0.0);
  std::printf("%-26s %8s %13s %7s %9s", m.state.c_str(), m.game >= 0 ? pct(m.game).c_str() : "-",
              pct(m.presentation).c_str(), pct(other).c_str(), pct(m.process).c_str());
  if (swaps)
    std::printf(" %9.1f %9.1f %9.2f %9.2f\n", m.frames_per_s, m.uploads_per_s, m.interval_median_ms,
                m.interval_p99_ms);
  else
    std::printf(" %9.1f %9s %9s %9s\n", m.frames_per_s, "-", "-", "-");
}

void print_mark(const char* what, bool met, const std::string& detail) {
  std::printf("  %-7s %s: %s\n", met ? "met" : "MISSED", what, detail.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM SWAP_LOG_SO SDL_STREAM [--cpus LIST]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1], swap_log_so = argv[2], sdl_stream = argv[3];
  std::string cpus;
  for (int i = 4; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--cpus") cpus = argv[i + 1];
  try {
    const std::string load_before = load_average();
    XSession x("1280x800x24");
    if (!cpus.empty()) hold_to_cpus(cpus);  // after the server started, so it is not held

    const double floor_ms = yield_floor_ms();
    const Measured sdl = measure_sdl_stream(sdl_stream, x.display(), x.work_dir() + "/sdl.log");

    const std::string swap_log = x.work_dir() + "/swaps.bin";
    ProgramOptions options;
    options.environment = {{"LD_PRELOAD", swap_log_so}, {"TW_SWAP_LOG", swap_log}};
    x.start_program(program, options);
    if (!x.wait_for_window("Untitled", 10)) throw std::runtime_error("no window: " + x.program_output());
    const int pid = x.program_pid();
    // Each state is measured once the screen shows it.
    const auto shown = [&](int row, const char* text, int bg) {
      if (!screen_text::wait_for_row(x, row, text, 15, bg, 10))
        throw std::runtime_error(std::string("\"") + text + "\" never showed");
    };
    shown(1, "TRUMBLEWICK", 0);
    sleep_s(2);  // the first frames after start-up

    const Span title = measure_span(pid, 5, idle);
    x.key("d");  // leaves the title
    shown(9, "LEVEL 1", 0);
    x.key("d");  // ends the level title's wait
    shown(1, "|| SCORE:", 120);
    steer_below_the_field(x);
    sleep_s(0.5);
    const Span play = measure_span(pid, 10, [&](std::uint64_t) { steer_round(x, 10); });
    x.key("Pause");
    if (const std::string e = wait_until_drawing_stops(swap_log); !e.empty()) throw std::runtime_error("after Pause: " + e);
    const Span paused = measure_span(pid, 5, idle);
    if (!x.program_running()) throw std::runtime_error("the program ended early: " + x.program_output());

    const auto log = read_swap_log(swap_log);
    std::vector<Measured> rows;
    for (const auto& [name, span] : {std::pair{"playing, snake moving", &play}, {"title screen", &title},
                                     {"paused", &paused}}) {
      Measured m;
      m.state = name;
      measure_cpu(pid, *span, m);
      measure_swaps(log, *span, m);
      rows.push_back(m);
    }

    std::printf("The real program on Xvfb 1280x800x24%s; load average %s before, %s after\n",
                cpus.empty() ? "" : (", held to cpus " + cpus).c_str(), load_before.c_str(),
                load_average().c_str());
    std::printf("%-26s %8s %13s %7s %9s %9s %9s %9s %9s\n", "state", "game", "presentation", "other", "process",
                "frames/s", "uploads/s", "swap med", "swap p99");
    std::printf("%-26s %8s %13s %7s %9s %9s %9s %9s %9s\n", "", "(core)", "(core)", "(core)", "(core)", "", "", "(ms)",
                "(ms)");
    for (const Measured& m : rows) print_row(m, true);
    Measured sdl_row = sdl;
    sdl_row.game = -1;
    print_row(sdl_row, false);
    const double floor_share = floor_ms * frame_rate / 1000;
    std::printf("6000 sched_yield calls: %.2f ms, the game thread's floor at %.0f frames/s: %s of a core\n",
                floor_ms, frame_rate, pct(floor_share).c_str());

    const Measured& playing = rows[0];
    char detail[160];
    std::printf("marks:\n");
    std::snprintf(detail, sizeof detail, "%s against the SDL2 program's %s (%.2fx, mark 1.0x)",
                  pct(playing.presentation).c_str(), pct(sdl.process).c_str(), playing.presentation / sdl.process);
    print_mark("presentation while playing", playing.presentation <= sdl.process, detail);
    std::snprintf(detail, sizeof detail, "%s against its floor %s (%.2fx, mark 1.3x)", pct(playing.game).c_str(),
                  pct(floor_share).c_str(), playing.game / floor_share);
    print_mark("game thread while playing", playing.game <= 1.3 * floor_share, detail);
    std::snprintf(detail, sizeof detail, "%s of a core in all (mark 30%%)", pct(rows[1].process).c_str());
    print_mark("title screen", rows[1].process < 0.30, detail);
    std::snprintf(detail, sizeof detail, "%.1f presented frames/s (mark 59)", playing.frames_per_s);
    print_mark("frames while playing", playing.frames_per_s >= 59, detail);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "program_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
