// Scripting whole games on the simulated host: a step that runs every
// millisecond of simulated time, what the game is doing, and what the window
// shows. The game itself runs from game_main, untouched; scripts only press
// keys, as a player does, and now and then set a game variable between
// frames where real play would take too long.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "platform/host/sim_host.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace game_script {

// Runs `step` at `from_ms` and then every millisecond for as long as it
// returns true. Steps run inside the game thread's sleeps and yields, so
// they never see a statement half done.
inline void each_ms(SimHost& host, double from_ms, std::function<bool()> step) {
  auto shared = std::make_shared<std::function<bool()>>(std::move(step));
  struct Again {
    SimHost* host;
    std::shared_ptr<std::function<bool()>> step;
    void operator()() const {
      if ((*step)()) host->at_ms(host->now_ms() + 1, *this);
    }
  };
  host.at_ms(from_ms, Again{&host, shared});
}

// The frame loop presents by hand; every screen outside it is shown
// automatically (after a prompt the switch back to manual comes first).
inline bool in_play() { return rt().presentation.auto_display_mode.load() == 0; }

// The frame's key polling has not begun yet: keys pressed now are still
// waiting when its end-of-frame tests run.
inline bool before_key_polling(const GameVars& g) { return in_play() && g.key_poll_count == 0; }

inline bool keys_waiting() { return rt().keyboard.head.load() != rt().keyboard.tail.load(); }

// A key pressed and released now.
inline void tap(std::int32_t code) {
  key_press(code);
  key_release(code);
}
inline void tap_all(const std::string& keys) {
  for (unsigned char c : keys) tap(c);
}

// What the window shows now, as colour indices (those of `colours` only).
inline PageBytes shown(SimHost& host, std::initializer_list<int> colours = {0, 15, 119, 120}) {
  return page_from_rgb(host.shown_frame(), colours);
}

// A page of colour `bg` with these rows of text in `fg` from column 1.
inline PageBytes text_page(const std::vector<std::pair<int, std::string>>& rows, int fg = 15, int bg = 120) {
  PageBytes page;
  page.fill(static_cast<std::uint8_t>(bg));
  for (const auto& [row, text] : rows) paint_text(page, row, 1, text, fg, bg);
  return page;
}

// The line input's cursor: the cell at (row, column) XORed with the text colour.
inline PageBytes with_cursor(PageBytes page, int row, int column, int fg = 15) {
  for (int y = 8 * (row - 1); y < 8 * row; ++y)
    for (int x = 8 * (column - 1); x < 8 * column; ++x) page[y * 320 + x] ^= static_cast<std::uint8_t>(fg);
  return page;
}

// A pass of the end screen's loop takes some microseconds of real time, but
// the simulated clock counts only the one yield in it. Outside play, where
// no key polling runs, a yield stands for such a pass, so that a second of
// the end screen is a few thousand passes and not four million.
inline void pace_yields(SimHost& host) { host.set_yield_ns(in_play() ? 250 : 20'000); }

// The row, read back, holds `text` from column 1 and blanks after it; the
// cell right after the text may hold anything: the line input's cursor.
inline bool row_holds(const PageBytes& page, int row, const std::string& text, int fg, int bg) {
  const std::string got = row_text(page, row, fg, bg);
  if (got.compare(0, text.size(), text) != 0) return false;
  for (std::size_t k = text.size() + 1; k < got.size(); ++k)
    if (got[k] != ' ') return false;
  return true;
}

// True while the window, outside play, shows `text` on `row`. Play frames
// are never read: they change sixty times a second.
inline bool showing(SimHost& host, int row, const std::string& text, int fg = 15, int bg = 120) {
  return !in_play() && row_holds(shown(host, {fg, bg}), row, text, fg, bg);
}

// The picture in two colours: 120 where it shows the field's colour 120,
// 15 everywhere else; for text whose colour changes from frame to frame.
inline PageBytes shown_on_field(SimHost& host) {
  const std::uint32_t field = default_palette()[120] & 0xFFFFFFu;
  PageBytes page;
  page.fill(120);
  const auto& picture = host.shown_frame();
  for (std::size_t k = 0; k < picture.size() && k < page.size(); ++k)
    if ((picture[k] & 0xFFFFFFu) != field) page[k] = 15;
  return page;
}
inline bool showing_in_any_colour(SimHost& host, int row, const std::string& text) {
  return !in_play() && row_holds(shown_on_field(host), row, text, 15, 120);
}
// The colour (0xRRGGBB) of the first pixel that is not the field's; -1 if none.
inline long shown_text_colour(SimHost& host) {
  const std::uint32_t field = default_palette()[120] & 0xFFFFFFu;
  for (std::uint32_t p : host.shown_frame())
    if ((p & 0xFFFFFFu) != field) return static_cast<long>(p & 0xFFFFFFu);
  return -1;
}

// Steps that each wait for a moment of the game and then act on it, run one
// after the other from the every-millisecond step.
class Script {
 public:
  explicit Script(SimHost& host) : host_(host) {}

  Script& then(std::string name, std::function<bool()> ready, std::function<void()> act) {
    steps_.push_back({std::move(name), std::move(ready), std::move(act)});
    return *this;
  }
  Script& then_at(std::string name, double after_ms, std::function<void()> act) {
    auto due = std::make_shared<double>(-1);
    return then(std::move(name), [this, due, after_ms] {
      if (*due < 0) *due = host_.now_ms() + after_ms;
      return host_.now_ms() >= *due;
    }, std::move(act));
  }
  void start(double from_ms = 0) {
    each_ms(host_, from_ms, [this] {
      pace_yields(host_);
      while (next_ < steps_.size() && steps_[next_].ready()) steps_[next_++].act();
      return true;
    });
  }
  // Runs the game from its first statement until the process exits; the
  // exit code, or -2 when the time ran out before the next step came.
  int run_game(SimRuntime& sim, GameVars& g, double limit_ms) {
    sim.host().set_time_limit_ms(limit_ms);
    start();
    try {
      return sim.run([&g] { game_main(g); });
    } catch (const SimTimeout&) {
      ADD_FAILURE() << "time ran out waiting for: " << waiting_for();
      return -2;
    }
  }
  // The step that has not come yet, for a failure message.
  std::string waiting_for() const { return next_ < steps_.size() ? steps_[next_].name : "nothing"; }
  bool done() const { return next_ == steps_.size(); }

 private:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  SimHost& host_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace game_script
