#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/keyboard.h"
#include "platform/presentation.h"
#include "platform/text.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"

namespace {

constexpr int fg = 14, bg = 120;

// Every row holds something, so that a row the end statement must not touch
// would show it.
void fill_page() {
  set_screen_mode(13);
  set_text_colors(fg, bg);
  clear_screen();
  for (int row = 1; row <= 25; ++row) {
    locate_cursor(row, 1);
    print_text("ROW " + std::to_string(row) + " XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", false);
  }
  set_text_colors(11, 4);  // the colours in force when the program ends
}

struct EndCase {
  const char* name;
  std::string waiting;                  // typed before the end statement
  std::vector<std::int32_t> pressed;    // 200 ms apart from 200 ms on
  bool ends;                            // with the last of them
};

TEST(EndStatement, EndsOnTheNextStoredKeyOnly) {
  const EndCase cases[] = {
      {"keys typed before it", "ab", {}, false},
      {"modifier and lock keys",
       "",
       {key::left_shift, key::right_ctrl, key::left_alt, key::caps_lock, key::num_lock, key::scroll_lock},
       false},
      {"the next stored key", "ab", {key::left_shift, 'q'}, true},
      {"an arrow key", "", {key::down}, true},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    sim.host().set_time_limit_ms(3000);
    fill_page();
    const PageBytes before = sim.page().pixels;
    for (unsigned char ch : c.waiting) {
      key_press(ch);
      key_release(ch);
    }
    double t = 0;
    for (std::int32_t code : c.pressed) sim.host().press_at(t += 200, code);

    if (!c.ends) {
      EXPECT_THROW(sim.run([] { end_statement(); }), SimTimeout);
      continue;
    }
    EXPECT_EQ(sim.run([] { end_statement(); }), 0);
    EXPECT_GE(sim.host().now_ms(), t);
    EXPECT_LE(sim.host().now_ms(), t + 100 + 2 * 16 + 1) << "noticed within 100 ms, then the shutdown";

    const PageBytes& after = sim.page().pixels;
    EXPECT_EQ(row_text(after, 25, 11, 4), "Press any key to continue               ");
    for (int k = 0; k < 192 * page_width; ++k)
      ASSERT_EQ(after[k], before[k]) << "row " << k / page_width / 8 + 1 << " was touched";
  }
}

TEST(EndStatement, TheMessageIsPresented) {
  SimRuntime sim;
  fill_page();
  display_now();  // manual display, as the game-over screen leaves it
  sim.host().press_at(500, 'k');
  EXPECT_EQ(sim.run([] { end_statement(); }), 0);
  std::vector<std::uint32_t> want(page_bytes);
  for (int k = 0; k < page_bytes; ++k) want[k] = sim.page().palette[sim.page().pixels[k]];
  EXPECT_TRUE(sim.host().shown_frame() == want);
}

}  // namespace
