// The real program's five presentations, stepped through with Alt+Enter.
#include <gtest/gtest.h>

#include <set>

#include "tests/e2e/play_page.h"
#include "tests/support/xsession.h"

namespace {

using play_page::Snake;

// Every pixel of `area` has one of the colours that play draws with: no
// filtering has blended two of them.
bool only_play_colours(const Image& screen, Rect area) {
  std::set<std::uint32_t> colours;
  auto key = [](const Rgb& c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; };
  for (int index : {0, 2, 4, 6, 7, 10, 11, 15, 120}) colours.insert(key(vga_colour(index)));
  for (int y = area.y; y < area.y + area.height; ++y)
    for (int x = area.x; x < area.x + area.width; ++x)
      if (!colours.count(key(screen.at(x, y)))) return false;
  return true;
}

long non_black_outside(const Image& screen, Rect area) {
  long n = 0;
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) {
      const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (!inside && !(screen.at(x, y) == Rgb{0, 0, 0})) ++n;
    }
  return n;
}

struct PresentationCase {
  const char* name;
  bool full_screen;
  Rect area;     // where the picture lies on the 1280 x 1024 screen (windowed: in the window)
  bool smooth;
};

// On a 1280 x 1024 screen the page's 1.6 aspect ratio differs from the
// screen's, so stretched and aspect kept look different.
TEST(Window, AltEnterStepsThroughFivePresentations) {
  XSession x("1280x1024x24");
  const unsigned long window = play_page::start(x);
  ASSERT_NE(window, 0u) << x.program_output();
  ASSERT_EQ(play_page::reach_play(x), "");

  const PresentationCase cycle[] = {
      {"full screen stretched", true, {0, 0, 1280, 1024}, false},  // the start
      {"full screen stretched, smoothed", true, {0, 0, 1280, 1024}, true},
      {"full screen aspect kept", true, {0, 112, 1280, 800}, false},
      {"full screen aspect kept, smoothed", true, {0, 112, 1280, 800}, true},
      {"windowed", false, {0, 0, 320, 200}, false},
      {"full screen stretched again", true, {0, 0, 1280, 1024}, false},
  };
  for (std::size_t step = 0; step < std::size(cycle); ++step) {
    const PresentationCase& want = cycle[step];
    if (step > 0) x.key("alt+Return");
    SCOPED_TRACE(want.name);
    // The change is applied by the window a redisplay or two later.
    Image screen, page;
    std::optional<WindowGeometry> g;
    const bool settled = XSession::wait_until(
        [&] {
          g = x.window_geometry(window);
          if (!g) return false;
          const bool size_ok = want.full_screen ? g->width == 1280 && g->height == 1024
                                                : g->width == 320 && g->height == 200;
          if (!size_ok) return false;
          screen = x.screenshot();
          const Rect area{g->x + want.area.x, g->y + want.area.y, want.area.width, want.area.height};
          page = downsample(screen, area);
          const bool exact = !compare_scaled(screen, area, page);
          if (want.smooth) return !exact && !only_play_colours(screen, area);
          return exact && !play_page::compare_play(page, Snake{});
        },
        5);
    ASSERT_TRUE(g);
    EXPECT_TRUE(settled) << "window " << g->width << "x" << g->height << " at " << g->x << "," << g->y
                         << "; screen kept as " << keep_image(screen, "alt-enter-" + std::to_string(step));
    if (want.full_screen) {
      EXPECT_EQ(g->x, 0);
      EXPECT_EQ(g->y, 0);
      EXPECT_EQ(non_black_outside(screen, want.area), 0) << "the bars of aspect kept are black";
    }
  }
  // The snake has not moved: none of the Alt+Enter presses steered it.
  EXPECT_EQ(play_page::wait_for_play(x, Snake{}, "alt-enter-end"), "");
}

}  // namespace
