// The pages of the real program's start as it should show them (the title,
// the first level's title, the first frames of play), built from the font
// and the texts, and the way from start-up into play, for end-to-end tests.
// Frames come at 60 a second, which a test cannot count: thirst takes 1
// water every 100 frames, the snake's start on a pool gives it 10 every 150,
// and hunger takes 40 health every 500, dropping behind the snake; so the
// page to expect is worked out from the numbers that the status line shows
// (for a snake that has not moved since the last tick).
// The pools are black for the first 49 frames and then swap two blues every
// 50 frames, so any of their three looks is right. Pellets and prey lie at
// random places; a comparison with play lets their colours stand anywhere in
// the area where they are placed.
#pragma once

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/page_text.h"
#include "tests/support/xsession.h"

namespace play_page {

inline constexpr int field_colour = 120;
inline constexpr int body_colour = 2;
inline constexpr int head_colour = 4;
inline constexpr int dropping_colour = 0;
inline constexpr int white = 15;
inline constexpr int black = 0;

// The snake by its rear end and heading: 1 right, 2 left, 3 down, 4 up.
struct Snake {
  int x = 100, y = 50, direction = 1;
};

inline Image title() {
  PageBytes page{};
  paint_text(page, 1, 1, "TRUMBLEWICK", white, black);
  paint_text(page, 2, 1, "DON'T GET SNAKE HEALTH OVER 2000!!", white, black);
  paint_text(page, 6, 1, "PRESS ANY KEY TO START GAME", white, black);
  return page_image(page);
}

inline Image level_one_title() {
  PageBytes page{};
  paint_text(page, 9, 1, "LEVEL 1", white, black);
  return page_image(page);
}

// The colours of the pools' even and odd rows.
struct PoolLook {
  int even, odd;
};
inline constexpr PoolLook pool_looks[] = {{0, 0}, {55, 54}, {54, 55}};

// A frame of level 1 before anything was eaten: the status lines with score
// 0 of 5000, the health and the water, the four pools, the snake (seven
// body pixels from the rear end, the head pixel last) and the dropping: at
// (0, 0) until the first hunger tick, then behind the snake.
inline Image first_frames(const Snake& s, int health = 650, int water = 100, PoolLook pools = pool_looks[0]) {
  PageBytes page;
  page.fill(field_colour);
  for (int left : {50, 100})
    for (int top : {50, 100})
      for (int y = top; y < top + 8; ++y)
        for (int x = left; x <= left + 10; ++x)
          page[static_cast<std::size_t>(y) * page_width + x] = static_cast<std::uint8_t>(y % 2 ? pools.odd : pools.even);
  paint_text(page, 1, 1, "|| SCORE: 0  || POINTS NEEDED: 5000 ", white, field_colour);
  paint_text(page, 2, 1,
             "||SNAKE HEALTH| FOOD: " + std::to_string(health) + " | WATER: " + std::to_string(water) + " ", white,
             field_colour);
  auto put = [&](int x, int y, int colour) {
    if (x >= 0 && x < page_width && y >= 0 && y < page_height)
      page[static_cast<std::size_t>(y) * page_width + x] = static_cast<std::uint8_t>(colour);
  };
  const int dx = s.direction == 1 ? 1 : s.direction == 2 ? -1 : 0;
  const int dy = s.direction == 3 ? 1 : s.direction == 4 ? -1 : 0;
  for (int i = 0; i < 7; ++i) put(s.x + i * dx, s.y + i * dy, body_colour);
  put(s.x + 7 * dx, s.y + 7 * dy, head_colour);
  if (health == 650) {
    put(0, 0, dropping_colour);
  } else {
    put(s.x - dx, s.y - dy, dropping_colour);
  }
  return page_image(page);
}

struct Shown {
  int health = 650, water = 100;
};

// The health and water that row 2 of a sampled screen shows, if hunger
// alone can have made that health.
inline std::optional<Shown> shown_numbers(const Image& screen) {
  PageBytes page;
  for (std::size_t i = 0; i < page.size() && i < screen.pixels.size(); ++i)
    page[i] = screen.pixels[i] == vga_colour(white) ? white
              : screen.pixels[i] == vga_colour(field_colour) ? field_colour
                                                              : black;
  const std::string row = row_text(page, 2, white, field_colour);
  const std::string food = "| FOOD: ", water = "| WATER: ";
  const auto f = row.find(food), w = row.find(water);
  if (f == std::string::npos || w == std::string::npos) return std::nullopt;
  const Shown n{std::atoi(row.c_str() + f + food.size()), std::atoi(row.c_str() + w + water.size())};
  if (n.health <= 0 || n.health > 650 || (650 - n.health) % 40 != 0 || n.water <= 0 || n.water > 999)
    return std::nullopt;
  return n;
}

// Waits until `diff_of` finds no difference on the sampled screen. Returns
// how the last screenshot differed, empty when it matched; a failing
// screenshot is kept for a look under `name`.
inline std::string wait_until_shown(XSession& x, const std::function<ImageDiff(const Image&)>& diff_of,
                                    const std::string& name, double timeout_s = 5) {
  Image got;
  ImageDiff diff;
  const bool ok = XSession::wait_until(
      [&] {
        got = x.screenshot_page();
        diff = diff_of(got);
        return !diff;
      },
      timeout_s, 0.02);
  if (ok) return {};
  return name + ": " + describe(diff) + " (screenshot kept as " + keep_image(got, name) + ")";
}

inline std::string wait_for(XSession& x, const Image& want, const std::string& name, double timeout_s = 5) {
  return wait_until_shown(x, [&](const Image& got) { return compare_images(got, want); }, name, timeout_s);
}

// Where pellets and prey are placed (one pixel each), and their colours.
inline bool placed_at_random(int x, int y, const Rgb& c) {
  if (x < 1 || x > 249 || y < 25 || y > 99) return false;
  for (int colour : {6, 10, 11, 7, 15})
    if (c == vga_colour(colour)) return true;
  return false;
}

// Where the head of a snake heading right is, as (x, y): a pixel of colour
// 4 after seven of colour 2 on its row, of which any may show a pellet or a
// prey placed on it.
inline std::optional<std::pair<int, int>> head_heading_right(const Image& page) {
  for (int y = 0; y < page.height; ++y)
    for (int x = 7; x < page.width; ++x) {
      if (!(page.at(x, y) == vga_colour(head_colour))) continue;
      bool body = true;
      for (int i = 1; i <= 7; ++i) {
        const Rgb& c = page.at(x - i, y);
        body = body && (c == vga_colour(body_colour) || placed_at_random(x - i, y, c));
      }
      if (body) return std::pair{x, y};
    }
  return std::nullopt;
}

using Head = std::pair<int, int>;

inline std::string place(const std::optional<Head>& h) {
  return h ? "(" + std::to_string(h->first) + ", " + std::to_string(h->second) + ")" : "nowhere";
}

// Waits until `look` finds the head at `want`; empty then, else where it
// was last seen. A place that the head only passes on its way elsewhere
// would pass such a wait too, so the last key a test sends moves the head
// across the moves it checks (an "n", one pixel down, after moves to the
// right): the place it waits for is then reached only once every key
// before that one was read.
inline std::string wait_for_head(const std::function<std::optional<Head>()>& look, Head want,
                                 double timeout_s = 5) {
  std::optional<Head> seen;
  if (XSession::wait_until([&] { return (seen = look()) == want; }, timeout_s, 0.02)) return {};
  return "head at " + place(seen) + ", wanted at " + place(want);
}

// The same, for the snake on the whole screen.
inline std::string wait_for_head(XSession& x, Head want, double timeout_s = 5) {
  return wait_for_head([&] { return head_heading_right(x.screenshot_page()); }, want, timeout_s);
}

// How a sampled screen differs from play with this snake, at the health and
// water that its status line shows, with the pools as they look nearest.
inline ImageDiff compare_play(const Image& page, const Snake& s) {
  const Shown n = shown_numbers(page).value_or(Shown{});
  ImageDiff best;
  for (const PoolLook& look : pool_looks) {
    const Image want = first_frames(s, n.health, n.water, look);
    ImageDiff d;
    if (page.width != want.width || page.height != want.height) {
      d.size_mismatch = true;
      return d;
    }
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (!(page.at(x, y) == want.at(x, y)) && !placed_at_random(x, y, page.at(x, y))) {
          if (d.count++ == 0) d.x = x, d.y = y, d.got = page.at(x, y), d.want = want.at(x, y);
        }
    if (!d) return d;
    if (best.x < 0 || d.count < best.count) best = d;
  }
  return best;
}

inline std::string wait_for_play(XSession& x, const Snake& s, const std::string& name, double timeout_s = 5) {
  return wait_until_shown(x, [&](const Image& got) { return compare_play(got, s); }, name, timeout_s);
}

// Where the program's buffer swaps and texture uploads are logged
// (swap_log.h), and the environment that has it log them there.
inline std::string swap_log_of(const XSession& x) { return x.work_dir() + "/swaps.bin"; }
inline std::vector<std::pair<std::string, std::string>> logging_swaps(const XSession& x) {
  return {{"LD_PRELOAD", TW_SWAP_LOG_LIBRARY}, {"TW_SWAP_LOG", swap_log_of(x)}};
}

// Starts the program and waits for its window; returns the window id (0 if
// none came).
inline unsigned long start(XSession& x, const ProgramOptions& options = {}) {
  x.start_program(TW_PROGRAM, options);
  return x.wait_for_window("Untitled", 20);
}

// From the title into play: a key at the title, a key under "LEVEL 1". The
// key is Shift, which ends each wait and is stored nowhere, so the first
// frame's key polling finds nothing; `press_key` types it (by default
// through xdotool). Empty when play is on the screen, else what was not.
inline std::string reach_play(XSession& x, double timeout_s = 5, const std::function<void()>& press_key = {}) {
  const auto press = [&] { press_key ? press_key() : x.key("Shift_L"); };
  if (auto e = wait_for(x, title(), "title", timeout_s); !e.empty()) return e;
  press();
  if (auto e = wait_for(x, level_one_title(), "level-title", timeout_s); !e.empty()) return e;
  press();
  return wait_for_play(x, Snake{}, "first-frame", timeout_s);
}

}  // namespace play_page
