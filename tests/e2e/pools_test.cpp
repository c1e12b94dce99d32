// The real program under Xvfb: the four pools on the screen of play, black
// for the first 49 frames, then their rows in the two blues, which swap
// every 50 frames. The water on the status line, which falls by 1 every 100
// frames, tells the frames apart: the swap of frame 100 and the first thirst
// tick show in the same frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/play_page.h"
#include "tests/support/page_text.h"
#include "tests/support/xsession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The screen read straight from the server on a connection of our own:
// a tool run per screenshot takes a second or more on a busy machine, longer
// than the 49 frames that a stage of the pools lasts.
class ScreenReader {
 public:
  explicit ScreenReader(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~ScreenReader() {
    if (d_) XCloseDisplay(d_);
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;
  bool open() const { return d_ != nullptr; }

  // The page back as colour indices (254 for any other colour). The screen
  // shows it stretched 4 times without filtering, so any pixel of a 4 x 4
  // block is the page's pixel.
  PageBytes page() {
    PageBytes page;
    page.fill(254);
    XImage* img = XGetImage(d_, DefaultRootWindow(d_), 0, 0, 1280, 800, AllPlanes, ZPixmap);
    if (!img) return page;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const unsigned long p = XGetPixel(img, 4 * x + 1, 4 * y + 1);
        const Rgb c{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
        for (int colour : {0, 2, 4, 6, 7, 10, 11, 15, 54, 55, 88, 120})
          if (c == vga_colour(colour)) {
            page[y * 320 + x] = static_cast<std::uint8_t>(colour);
            break;
          }
      }
    XDestroyImage(img);
    return page;
  }

 private:
  Display* d_;
};

std::string keep(const PageBytes& page, const std::string& name) {
  return keep_image(page_image(std::vector<std::uint8_t>(page.begin(), page.end())), name);
}

enum class Pools { black, even_55, even_54, mixed };

const char* name_of(Pools p) {
  switch (p) {
    case Pools::black: return "black";
    case Pools::even_55: return "even rows 55, odd rows 54";
    case Pools::even_54: return "even rows 54, odd rows 55";
    default: return "mixed";
  }
}

// The snake, pellets and prey may lie on a pool; their pixels are passed by.
Pools pools_in(const PageBytes& page) {
  bool black = true, even_55 = true, even_54 = true;
  int seen = 0;
  for (int left : {50, 100})
    for (int top : {50, 100})
      for (int y = top; y < top + 8; ++y)
        for (int x = left; x <= left + 10; ++x) {
          const int c = page[y * 320 + x];
          if (c == 2 || c == 4 || c == 6 || c == 7 || c == 10 || c == 11 || c == 15) continue;
          ++seen;
          const bool even = y % 2 == 0;
          black = black && c == 0;
          even_55 = even_55 && c == (even ? 55 : 54);
          even_54 = even_54 && c == (even ? 54 : 55);
        }
  if (seen < 300) return Pools::mixed;  // of 352 pool pixels
  return black ? Pools::black : even_55 ? Pools::even_55 : even_54 ? Pools::even_54 : Pools::mixed;
}

std::optional<int> water_in(const PageBytes& page) {
  const std::string row = row_text(page, 2, 15, 120);
  const auto at = row.find("WATER:");
  if (at == std::string::npos) return std::nullopt;
  try {
    return std::stoi(row.substr(at + 6));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The stages of the first 299 frames of play. The snake starts with its head
// in the upper right pool, so from frame 2 on it drinks: the 150th frame
// counted, frame 151, adds 10 water. Thirst takes 1 in frames 100 and 200.
// The status line of a frame is printed before its pools are drawn and
// before it drinks and thirsts, so it shows the water of the frame before.
struct Stage {
  int first_frame, last_frame;
  Pools pools;
  int water;
};

constexpr Stage stages[] = {
    {1, 49, Pools::black, 100},       {50, 99, Pools::even_55, 100},    {100, 100, Pools::even_54, 100},
    {101, 149, Pools::even_54, 99},   {150, 151, Pools::even_55, 99},   {152, 199, Pools::even_55, 109},
    {200, 200, Pools::even_54, 109},  {201, 249, Pools::even_54, 108},  {250, 299, Pools::even_55, 108},
};
constexpr int stage_count = sizeof stages / sizeof stages[0];

// The first stage from `from` on that shows these pools with this water.
std::optional<int> stage_of(Pools p, int water, int from) {
  for (int i = from; i < stage_count; ++i)
    if (stages[i].pools == p && stages[i].water == water) return i;
  return std::nullopt;
}

TEST(PoolsOnScreen, BlackForTheFirst49FramesThenTheTwoBluesInTurn) {
  XSession x;
  const unsigned long window = play_page::start(x);
  ASSERT_NE(window, 0u) << "no window; program said:\n" << x.program_output();
  Image last;
  ASSERT_TRUE(XSession::wait_until([&] { return x.screenshot_page().at(0, 0) == vga_colour(15); }, 10)) << "no title";
  x.key("q");
  ASSERT_TRUE(XSession::wait_until(
      [&] {
        last = x.screenshot_page();
        return last.at(0, 100) == vga_colour(0) && last.at(0, 64) == vga_colour(15);
      },
      5))
      << "no level title, kept as " << keep_image(last, "pools-level-title");
  x.key("q");
  ScreenReader screen(x.display());
  ASSERT_TRUE(screen.open());
  // Play has begun when the field's colour shows where the level title was black.
  PageBytes page;
  ASSERT_TRUE(XSession::wait_until(
      [&] {
        page = screen.page();
        return page[190 * 320 + 300] == 120;
      },
      5, 0.002))
      << "no play, kept as " << keep(page, "pools-play");
  const auto play = Clock::now();

  struct Seen {
    int stage;
    double at_s;
  };
  std::vector<Seen> firsts;  // each stage as it first showed
  int shots = 0;
  for (;;) {
    const Pools p = pools_in(page);
    const std::optional<int> water = water_in(page);
    ++shots;
    ASSERT_TRUE(water.has_value()) << "no water on the status line; kept as " << keep(page, "pools-no-water");
    // A screenshot shows one whole frame, so pools and water agree, and stages only go forward.
    const std::optional<int> stage = stage_of(p, *water, firsts.empty() ? 0 : firsts.back().stage);
    ASSERT_TRUE(stage.has_value()) << "pools " << name_of(p) << " with water " << *water << " after stage "
                                   << (firsts.empty() ? -1 : firsts.back().stage) << "; kept as "
                                   << keep(page, "pools-wrong");
    if (firsts.empty() || *stage != firsts.back().stage) {
      firsts.push_back({*stage, seconds_since(play)});
      keep(page, "pools-stage-" + std::to_string(*stage));
    }
    if (*stage == stage_count - 1 || seconds_since(play) > 30) break;
    page = screen.page();
  }
  for (const Seen& s : firsts) {
    const Stage& st = stages[s.stage];
    std::printf("%.2f s into play: frames %d to %d: %s, water %d\n", s.at_s, st.first_frame, st.last_frame,
                name_of(st.pools), st.water);
  }
  std::printf("%d screenshots\n", shots);

  std::vector<int> seen;
  for (const Seen& s : firsts)
    if (stages[s.stage].last_frame - stages[s.stage].first_frame >= 40) seen.push_back(s.stage);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 5, 7, 8})) << "every stage of 49 frames or so, in order";

  x.close_window(window);
  const auto code = x.wait_exit(5);
  ASSERT_TRUE(code.has_value()) << "still running 5 s after the close message";
  EXPECT_EQ(*code, 0) << x.program_output();
}

}  // namespace
