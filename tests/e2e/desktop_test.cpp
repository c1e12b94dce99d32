// The real program in a desktop session, as players have it: under the
// openbox window manager, which owns Alt+Tab, Alt+F4 and the close button,
// with its sound going to a PulseAudio server through whatever backend
// OpenAL Soft picks by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sound_decode.h"
#include "tests/e2e/play_page.h"
#include "tests/support/desktop_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/swap_log.h"
#include "tests/support/wav_file.h"

namespace {

using Clock = std::chrono::steady_clock;
using play_page::Head;
using play_page::place;
using play_page::wait_for_head;

constexpr int screen_width = 1280, screen_height = 800;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
void pause_for(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

bool full_screen(DesktopSession& desk, unsigned long window) {
  const auto states = desk.window_states(window);
  return std::find(states.begin(), states.end(), "_NET_WM_STATE_FULLSCREEN") != states.end();
}

std::string states_of(DesktopSession& desk, unsigned long window) {
  std::string all;
  for (const auto& s : desk.window_states(window)) all += " " + s;
  return all.empty() ? " none" : all;
}

bool covers_screen(const std::optional<WindowGeometry>& g) {
  return g && g->viewable && g->x == 0 && g->y == 0 && g->width == screen_width && g->height == screen_height;
}

std::string describe(const std::optional<WindowGeometry>& g) {
  if (!g) return "no window";
  return std::to_string(g->width) + "x" + std::to_string(g->height) + " at " + std::to_string(g->x) + "," +
         std::to_string(g->y) + (g->viewable ? "" : ", not viewable");
}

// Starts the game as on a desktop and waits until the window manager has
// shown it and given it the keyboard; its window, or 0.
unsigned long start_game(DesktopSession& desk, const ProgramOptions& options = desktop_program()) {
  desk.start_program(TW_PROGRAM, options);
  const unsigned long window = desk.wait_for_window("Untitled", 20, false);
  if (window == 0 || !XSession::wait_until([&] { return desk.active_window() == window; }, 5)) return 0;
  return window;
}

bool becomes_active(DesktopSession& desk, unsigned long window) {
  return XSession::wait_until([&] { return desk.active_window() == window; }, 5, 0.02);
}

std::optional<Head> head(DesktopSession& desk) { return play_page::head_heading_right(desk.screenshot_page()); }


// The processes alive now whose environment has this HOME: all that a
// desktop session starts after its X server.
int processes_with_home(const std::string& home) {
  const std::string entry = "HOME=" + home;
  int n = 0;
  std::error_code e;
  for (const auto& p : std::filesystem::directory_iterator("/proc", e)) {
    const std::string name = p.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream in(p.path() / "environ", std::ios::binary);
    for (std::string var; std::getline(in, var, '\0');)
      if (var == entry) {
        ++n;
        break;
      }
  }
  return n;
}

TEST(Desktop, TheSessionLeavesNothingRunning) {
  std::string folder, home;
  {
    DesktopSession desk;
    folder = desk.work_dir();
    home = folder + "/home";
    ASSERT_NE(desk.open_other_window(), 0u);
    ASSERT_NE(start_game(desk), 0u) << desk.program_output();
    desk.start_recording(folder + "/heard.wav");
    // openbox, pulseaudio, xlogo, the program and parec
    EXPECT_EQ(processes_with_home(home), 5);
  }
  EXPECT_EQ(processes_with_home(home), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(Desktop, FullScreenUnderTheWindowManager) {
  DesktopSession desk;
  const unsigned long window = start_game(desk);
  ASSERT_NE(window, 0u) << desk.program_output();
  std::optional<WindowGeometry> g;
  EXPECT_TRUE(XSession::wait_until([&] { return full_screen(desk, window) && covers_screen(g = desk.window_geometry(window)); }, 5))
      << "_NET_WM_STATE fullscreen: " << full_screen(desk, window) << "; window " << describe(g);
  // The title, stretched over the whole screen without filtering.
  EXPECT_EQ(play_page::wait_for(desk, play_page::title(), "desktop-title"), "");
  std::vector<unsigned long> stack;
  EXPECT_TRUE(XSession::wait_until([&] { return !(stack = desk.stacking_order()).empty() && stack.back() == window; }, 5))
      << "the game's window is on top; the stack has " << stack.size() << " windows, the top one "
      << (stack.empty() ? 0 : stack.back());
  desk.wm_close(window);
  EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();
}

// "trumblewick.ogg" as the runtime decodes it (no channels if it cannot).
DecodedSound level_music() {
  std::ifstream file(std::string(TW_SOURCE_DIR) + "/assets/trumblewick.ogg", std::ios::binary);
  const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
  DecodedSound tune;
  decode_sound_image(image.data(), image.size(), tune);
  return tune;
}

TEST(Desktop, LevelMusicReachesTheSoundServer) {
  DesktopSession desk;
  const unsigned long window = start_game(desk);
  ASSERT_NE(window, 0u) << desk.program_output();
  ASSERT_EQ(play_page::wait_for(desk, play_page::title(), "desktop-music-title", 10), "");
  desk.key("Shift_L");
  ASSERT_EQ(play_page::wait_for(desk, play_page::level_one_title(), "desktop-music-level"), "");
  const std::string wav = desk.work_dir() + "/heard.wav";
  const auto recording = Clock::now();
  desk.start_recording(wav);
  const double recording_by = seconds_since(recording);
  pause_for(0.5);  // a stretch of the level title's silence before the music
  const double key_at = seconds_since(recording);
  desk.key("Shift_L");  // ends the level title: the music starts
  // Three seconds of it, by the recording's own count.
  EXPECT_TRUE(wait_for_capture(wav, key_at + 3, 10))
      << "the recording holds " << captured_seconds(wav) << " s, wanted " << key_at + 3 << " s";
  desk.stop_recording();
  desk.wm_close(window);
  EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();

  WavAudio heard;
  std::string why;
  ASSERT_TRUE(read_wav(wav, heard, why)) << why;
  ASSERT_EQ(heard.rate, 44100);
  ASSERT_EQ(heard.channels.size(), 2u);
  const std::vector<Span> spans = sounding_spans(heard.channels[0], heard.rate, 0.01, 0.3);
  ASSERT_FALSE(spans.empty()) << "silence: nothing reached the server's sink in " << heard.seconds() << " s";
  const double music = spans.front().start;
  std::printf("recording began within %.2f s; key at %.2f s, music from %.2f s to %.2f s of %.2f s, level %.3f\n",
              recording_by, key_at, music, spans.front().end, heard.seconds(),
              rms_level(heard.channels[0], heard.rate, spans.front()));
  // The recording's first sample is from between `recording` and
  // `recording_by`, so the music may seem up to that much early.
  EXPECT_GE(music, key_at - recording_by - 0.05) << "music before the level title ended";
  EXPECT_LE(music, key_at + 0.5) << "music late after the level title ended";
  EXPECT_GT(spans.front().end, heard.seconds() - 0.3) << "the music stopped while playing";

  const DecodedSound tune = level_music();
  ASSERT_EQ(tune.channels, 2) << "the music file is stereo";
  const double left = likeness(heard.channels[0], heard.rate, music, tune.samples[0], 2.0);
  const double right = likeness(heard.channels[1], heard.rate, music, tune.samples[1], 2.0);
  std::printf("likeness with the music file: left %.4f, right %.4f\n", left, right);
  EXPECT_GT(left, 0.95);
  EXPECT_GT(right, 0.95);
}

// The picture fills `area` of the screen exactly scaled (no filtering).
bool exactly_scaled(const Image& screen, Rect area) {
  return !compare_scaled(screen, area, downsample(screen, area));
}

struct AltEnterStep {
  const char* name;
  bool full_screen;
  bool smooth;
};

// The game starts full screen, stretched, unsmoothed; on a 1280 x 800
// screen "aspect kept" fills it as "stretched" does, so each step shows as
// the window's state and size and whether the picture is smoothed.
TEST(Desktop, AltEnterCyclesToA320x200WindowAndBackToFullScreen) {
  DesktopSession desk;
  const unsigned long window = start_game(desk);
  ASSERT_NE(window, 0u) << desk.program_output();
  ASSERT_EQ(play_page::reach_play(desk), "");
  const AltEnterStep steps[] = {
      {"full screen stretched, smoothed", true, true},
      {"full screen aspect kept", true, false},
      {"full screen aspect kept, smoothed", true, true},
      {"a 320x200 window", false, false},
      {"full screen stretched again", true, false},
  };
  int step_number = 0;
  for (const AltEnterStep& want : steps) {
    SCOPED_TRACE(want.name);
    ++step_number;
    desk.key("alt+Return");
    std::optional<WindowGeometry> g;
    Image screen;
    const bool settled = XSession::wait_until(
        [&] {
          g = desk.window_geometry(window);
          if (full_screen(desk, window) != want.full_screen) return false;
          if (want.full_screen ? !covers_screen(g) : !(g && g->viewable && g->width == 320 && g->height == 200))
            return false;
          screen = desk.screenshot();
          return exactly_scaled(screen, {g->x, g->y, g->width, g->height}) != want.smooth;
        },
        5);
    EXPECT_TRUE(settled) << "after Alt+Enter " << step_number << ": fullscreen state " << full_screen(desk, window)
                         << ", window " << describe(g) << "; screen kept as "
                         << keep_image(screen.empty() ? desk.screenshot() : screen,
                                       "desktop-alt-enter-" + std::to_string(step_number));
  }
  EXPECT_EQ(play_page::wait_for_play(desk, play_page::Snake{}, "desktop-alt-enter-end"), "")
      << "none of the Alt+Enter presses steered";
  desk.wm_close(window);
  EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();
}

// A way of taking the keyboard away from the game and giving it back, with
// modifier keys pressed or released while another window has it.
struct FocusRoad {
  const char* name;
  std::function<void(DesktopSession&, unsigned long game, unsigned long other)> away_and_back;
};

void activate(DesktopSession& desk, unsigned long window) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", window);
  desk.run_tool({"wmctrl", "-i", "-a", id});
}

TEST(Desktop, LettersSteerAfterTheKeyboardWasElsewhere) {
  const FocusRoad roads[] = {
      {"Alt+Tab to another window and Alt+Tab back",
       [](DesktopSession& desk, unsigned long game, unsigned long other) {
         desk.key("alt+Tab");
         ASSERT_TRUE(becomes_active(desk, other)) << "Alt+Tab did not reach the other window";
         desk.key("alt+Tab");
         ASSERT_TRUE(becomes_active(desk, game)) << "Alt+Tab did not come back";
       }},
      {"Shift held in the game, released in another window",
       [](DesktopSession& desk, unsigned long game, unsigned long other) {
         desk.key_down("Shift_L");
         activate(desk, other);
         ASSERT_TRUE(becomes_active(desk, other));
         desk.key_up("Shift_L");
         activate(desk, game);
         ASSERT_TRUE(becomes_active(desk, game));
       }},
      {"Ctrl pressed in another window, held into the game and released there",
       [](DesktopSession& desk, unsigned long game, unsigned long other) {
         activate(desk, other);
         ASSERT_TRUE(becomes_active(desk, other));
         desk.key_down("Control_L");
         activate(desk, game);
         ASSERT_TRUE(becomes_active(desk, game));
         // Ctrl is down now, so these are Ctrl+N, which steers nothing:
         // after them the "j" alone moves the head, one pixel right.
         const auto before = head(desk);
         ASSERT_TRUE(before) << keep_image(desk.screenshot_page(), "desktop-focus-ctrl-no-head");
         desk.key("n n n");
         desk.key_up("Control_L");
         desk.key("j");
         EXPECT_EQ(wait_for_head(desk, Head{before->first + 1, before->second}), "") << "after Ctrl+N";
       }},
  };
  for (const FocusRoad& road : roads) {
    SCOPED_TRACE(road.name);
    DesktopSession desk;
    const unsigned long other = desk.open_other_window();
    ASSERT_NE(other, 0u) << "no second window";
    const unsigned long game = start_game(desk);
    ASSERT_NE(game, 0u) << desk.program_output();
    ASSERT_EQ(play_page::reach_play(desk), "");
    road.away_and_back(desk, game, other);
    if (HasFatalFailure()) continue;
    const auto before = head(desk);
    ASSERT_TRUE(before) << keep_image(desk.screenshot_page(), "desktop-focus-no-head");
    // "n" moves the snake a pixel down without turning it, "j" a pixel right.
    desk.key("n n n n n n n n n n j");
    EXPECT_EQ(wait_for_head(desk, Head{before->first + 1, before->second + 10}), "")
        << "from " << place(before) << "; kept as " << keep_image(desk.screenshot_page(), "desktop-focus-steer");
    desk.wm_close(game);
    EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();
  }
}

struct EndingRoad {
  const char* name;
  std::function<void(DesktopSession&, unsigned long)> end;
};

TEST(Desktop, TheWindowManagersCloseAndAltF4EndWithCodeZeroWithinASecond) {
  const EndingRoad roads[] = {
      {"wmctrl -c", [](DesktopSession& desk, unsigned long window) { desk.wm_close(window); }},
      {"Alt+F4", [](DesktopSession& desk, unsigned long) { desk.key("alt+F4"); }},
  };
  for (const EndingRoad& road : roads) {
    SCOPED_TRACE(road.name);
    DesktopSession desk;
    const unsigned long window = start_game(desk);
    ASSERT_NE(window, 0u) << desk.program_output();
    ASSERT_EQ(play_page::reach_play(desk), "");
    const auto sent = Clock::now();
    road.end(desk, window);
    // Waited for longer than allowed, so that a slow end shows its time.
    const auto code = desk.wait_exit(5);
    const double took = seconds_since(sent);
    std::printf("%s: exit code %d, %.3f s after\n", road.name, code.value_or(-1), took);
    EXPECT_EQ(code.value_or(-1), 0) << desk.program_output();
    EXPECT_LT(took, 1.0) << "the process ended " << took << " s after";
  }
}

// Pixels of the screenshot in the window's area that show this colour.
long count_colour(const Image& shot, const WindowGeometry& g, Rgb colour) {
  long n = 0;
  for (int y = std::max(0, g.y); y < std::min(shot.height, g.y + g.height); ++y)
    for (int x = std::max(0, g.x); x < std::min(shot.width, g.x + g.width); ++x)
      if (shot.at(x, y) == colour) ++n;
  return n;
}

struct BoxAnswer {
  const char* key;
  bool yes;
};

TEST(Desktop, TheErrorBoxComesAboveTheFullScreenWindowAndIsAnsweredThere) {
  constexpr int fg = 15, bg = 1;       // the probe's colours
  constexpr Rgb face{0xd4, 0xd0, 0xc8};  // the box's own background
  const BoxAnswer answers[] = {{"y", true}, {"n", false}};
  for (const BoxAnswer& a : answers) {
    SCOPED_TRACE(a.key);
    DesktopSession desk;
    ProgramOptions options = desktop_program();
    options.environment = {{"TW_PROBE", "key_then_error"}};
    desk.start_program(TW_ERROR_PROBE, options);
    const unsigned long window = desk.wait_for_window("Untitled", 20, false);
    ASSERT_NE(window, 0u) << desk.program_output();
    ASSERT_TRUE(XSession::wait_until(
        [&] { return desk.active_window() == window && full_screen(desk, window) && covers_screen(desk.window_geometry(window)); }, 5))
        << "the game's window is full screen and has the keyboard";
    // Its page shown, the probe takes keys.
    ASSERT_TRUE(screen_text::wait_for_row(desk, 1, "PROBE key_then_error", fg, bg))
        << "row 1 reads \"" << screen_text::row(desk.screenshot_page(), 1, fg, bg) << "\"";
    desk.key("Shift_L");  // the probe's error comes after a key, as in play
    const unsigned long box = desk.wait_for_window("Unhandled Error #5", 10, false);
    ASSERT_NE(box, 0u) << desk.program_output();

    EXPECT_TRUE(becomes_active(desk, box)) << "the window manager gave the box the keyboard";
    std::vector<unsigned long> stack;
    EXPECT_TRUE(XSession::wait_until(
        [&] {
          stack = desk.stacking_order();
          const auto b = std::find(stack.begin(), stack.end(), box), w = std::find(stack.begin(), stack.end(), window);
          return b != stack.end() && w != stack.end() && b > w;
        },
        5))
        << "the box is stacked above the game's window";
    // Where the window manager has put it by the time it is seen.
    std::optional<WindowGeometry> g;
    Image shot;
    long seen = 0;
    EXPECT_TRUE(XSession::wait_until(
        [&] {
          if (!(g = desk.window_geometry(box))) return false;
          seen = count_colour(shot = desk.screenshot(), *g, face);
          return seen > static_cast<long>(g->width) * g->height / 2;
        },
        5))
        << "the box is seen on the screen: " << seen << " pixels of its face in " << describe(g) << "; kept as "
        << keep_image(shot.empty() ? desk.screenshot() : shot, "desktop-error-box");
    EXPECT_TRUE(screen_text::wait_for_row(desk, 1, "PROBE key_then_error", fg, bg)) << "the page stays behind the box";

    desk.key(a.key);  // to whichever window has the keyboard: the box
    if (a.yes) {
      EXPECT_TRUE(screen_text::wait_for_row(desk, 2, "GOING ON", fg, bg)) << "the next statement ran";
      EXPECT_TRUE(screen_text::wait_for_row(desk, 25, "Press any key to continue", fg, bg));
      std::size_t boxes = 0;
      EXPECT_TRUE(XSession::wait_until([&] { return (boxes = desk.find_windows("Unhandled Error #5").size()) == 0; }, 5))
          << "the box is gone: " << boxes << " windows of that name";
      EXPECT_TRUE(becomes_active(desk, window)) << "the keyboard is back with the game";
      EXPECT_TRUE(XSession::wait_until([&] { return full_screen(desk, window); }, 5))
          << "still full screen; its states:" << states_of(desk, window);
      desk.key("k");
    }
    EXPECT_EQ(desk.wait_exit(a.yes ? 2 : 1).value_or(-1), 0) << desk.program_output();
  }
}

struct PauseRun {
  const char* name;
  const char* keys;  // sent one straight after the other
  int runs;
};

// The key after a pause key only resumes the game, however fast it comes;
// the one after that steers. "y" would move the head up and "d" and "j"
// move it right, so which key steered shows: each run moves the head one
// pixel right, and the "n" sent after the run one down.
TEST(Desktop, PauseKeysTakeEffectInOrderWithTheKeysAfterThem) {
  const PauseRun cases[] = {
      {"Pause, d, d", "Pause d d", 20},
      {"Pause, y, j", "Pause y j", 5},
      {"Ctrl+Num Lock, d, d", "ctrl+Num_Lock d d", 10},
  };
  DesktopSession desk;
  const unsigned long window = start_game(desk);
  ASSERT_NE(window, 0u) << desk.program_output();
  ASSERT_EQ(play_page::reach_play(desk), "");
  std::optional<Head> at = head(desk);
  ASSERT_TRUE(at) << keep_image(desk.screenshot_page(), "desktop-pause-no-head");
  for (const PauseRun& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 1; run <= c.runs; ++run) {
      desk.key(c.keys, 0);
      desk.key("n");
      const Head want{at->first + 1, at->second + 1};
      // Where the snake is after a run that went otherwise is anyone's guess.
      ASSERT_EQ(wait_for_head(desk, want), "") << "run " << run << " of " << c.runs << ", from " << place(at);
      at = want;
    }
    std::printf("%s: all %d runs moved the head as the second key alone would\n", c.name, c.runs);
  }
  desk.wm_close(window);
  EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();
}

}  // namespace

namespace {

struct MinimisedPresentation {
  const char* name;
  int alt_enters;  // from the start: 0 full screen stretched, 4 the window at the page's size
  int width, height;
};

// The client area of the window as the screen shows it, to the pixel.
Image window_picture(DesktopSession& desk, const WindowGeometry& g) {
  return downsample(desk.screenshot(), {g.x, g.y, g.width, g.height}, g.width, g.height);
}

// openbox composites nothing: a restored window has no pixels until it
// draws again, and a paused game takes no new frame. The paused picture is
// back to the pixel, and the game still paused: the first key only
// resumes, the next two move the snake.
TEST(Desktop, PausedPictureComesBackAfterMinimiseAndRestore) {
  const MinimisedPresentation presentations[] = {{"full screen", 0, 1280, 800}, {"windowed", 4, 320, 200}};
  for (const MinimisedPresentation& p : presentations) {
    SCOPED_TRACE(p.name);
    DesktopSession desk;
    ProgramOptions options = desktop_program();
    options.environment = play_page::logging_swaps(desk);
    const unsigned long window = start_game(desk, options);
    ASSERT_NE(window, 0u) << desk.program_output();
    ASSERT_EQ(play_page::reach_play(desk), "");
    for (int i = 0; i < p.alt_enters; ++i) desk.key("alt+Return");
    std::optional<WindowGeometry> g;
    std::optional<Head> start;
    const auto head_now = [&] { return play_page::head_heading_right(downsample(window_picture(desk, *g), {0, 0, g->width, g->height})); };
    ASSERT_TRUE(XSession::wait_until(
        [&] {
          g = desk.window_geometry(window);
          return g && g->viewable && g->width == p.width && g->height == p.height && (start = head_now());
        },
        5))
        << "not in play; " << describe(g) << "; " << keep_image(desk.screenshot(), "desktop-minimise-start");

    desk.key("Pause");
    ASSERT_EQ(wait_until_drawing_stops(play_page::swap_log_of(desk)), "") << "after Pause";
    const Image paused = window_picture(desk, *g);
    // --sync returns before openbox has unmapped the window.
    desk.run_tool({"xdotool", "windowminimize", "--sync", std::to_string(window)});
    std::optional<WindowGeometry> minimised;
    EXPECT_TRUE(XSession::wait_until(
        [&] {
          minimised = desk.window_geometry(window);
          return minimised && !minimised->viewable;
        },
        5))
        << "minimised: " << describe(minimised);
    desk.run_tool({"xdotool", "windowactivate", "--sync", std::to_string(window)});

    Image got;
    ImageDiff diff;
    ASSERT_TRUE(XSession::wait_until(
        [&] {
          g = desk.window_geometry(window);
          return g && g->viewable && !(diff = compare_images(got = window_picture(desk, *g), paused));
        },
        3, 0.05))
        << describe(diff) << "; restored as " << describe(g) << ", kept as " << keep_image(got, "desktop-restored");

    desk.key("d");  // only resumes
    desk.key("d d n");
    EXPECT_EQ(wait_for_head(head_now, {start->first + 2, start->second + 1}), "");
    desk.wm_close(window);
    EXPECT_EQ(desk.wait_exit(3).value_or(-1), 0) << desk.program_output();
  }
}

}  // namespace
