/*
 * Tests the line prompt (prompt_statement, input_line_to_variables) on a simulated runtime, with
 * keys either placed in the buffer beforehand or scheduled on the host's clock to arrive while the
 * prompt waits. Each case builds a fresh SimRuntime and page with set_up_page, snapshots the
 * pixels, runs the prompt until an Enter, and then checks the answer, the page against
 * page_showing of that snapshot, and the cursor and presentation state. Keys turns mixed texts and
 * key codes into one ordered list of codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/statement.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/presentation.h"
#include "platform/text.h"
#include "tests/support/page_text.h"
#include "tests/support/sim_fixture.h"
#include "tests/unit/failing_allocations.h"

namespace {

// Colours given to set_text_colors and used to paint the expected text; the cursor test also xors
// the cursor cell with fg.
constexpr int fg = 14, bg = 1;
// Spacing on the simulated clock between scheduled keys, so each arrives while the prompt is
// already waiting.
constexpr double key_gap_ms = 40;

// A key sequence written as texts (one key per byte) and key codes.
struct Keys {
  // Bytes of text go in as 0 to 255 through unsigned char, so bytes above 127 never become
  // negative codes; special keys such as key::up keep their own codes.
  std::vector<std::int32_t> codes;
  Keys() = default;
  Keys(const char* text) { add(text); }
  Keys(std::string text) { add(text); }
  Keys(std::int32_t code) : codes{code} {}
  // Joins the parts in order: {"ab", enter} gives 97, 98, 13.
  Keys(std::initializer_list<Keys> parts) {
    for (const Keys& p : parts) codes.insert(codes.end(), p.codes.begin(), p.codes.end());
  }
  void add(const std::string& text) {
    for (unsigned char c : text) codes.push_back(c);
  }
};

// Control byte values the prompt is fed as keys.
constexpr std::int32_t enter = 13, backspace = 8, tab = 9, escape = 27;

// The page after a prompt at (1, 1) and `shown` typed: the text wraps at
// column 40 onto the rows below.
PageBytes page_showing(PageBytes page, const std::string& shown) {
  // The prompt prints "? " first, so slices are taken from that prefix plus the text: 39 bytes
  // typed make 41, giving row 1 "? " and 38 bytes, and row 2 one byte. Rows past the text keep
  // what `page` held, so the row 2 witness stays expected unless the text reaches it.
  const std::string all = "? " + shown;
  for (std::size_t at = 0, row = 1; at < all.size(); at += 40, ++row)
    paint_text(page, static_cast<int>(row), 1, all.substr(at, 40), fg, bg);
  return page;
}

// A fresh page with a witness on row 2, which a wrapped answer covers and a
// Backspace must give back.
void set_up_page() {
  set_screen_mode(13);
  set_text_colors(fg, bg);
  clear_screen();
  locate_cursor(2, 1);
  print_text("ROW TWO WAS HERE", false);
  // The prompt starts from here, which the expected pages and cursor rows assume.
  locate_cursor(1, 1);
}

struct InputCase {
  const char* name;
  Keys waiting;  // already in the buffer when the prompt starts
  Keys typed;    // typed during the input, key_gap_ms apart
  std::string answer;
  std::string shown;  // after "? " once the input has ended
};

TEST(LineInput, TypedKeysGiveTheAnswerAndThePage) {
  // 254 bytes plus "bc": 'b' becomes the 255th byte, 'c' as the 256th is dropped, and Backspace
  // removes 'b', leaving a254.
  const std::string a254(254, 'a');
  // Tab pads the answer to the next multiple of 8 bytes: 3 bytes get 5 blanks to reach 8, and 8
  // bytes get a full 8 to reach 16.
  const InputCase cases[] = {
      {"Enter at once", {}, {enter}, "", ""},
      {"a key already waiting begins the answer", {"w"}, {"o", enter}, "wo", "wo"},
      {"a comma is removed again", {}, {"ab,d", enter}, "abd", "abd"},
      {"quotes let a comma in", {}, {"\"a,b\"", enter}, "a,b", "\"a,b\""},
      {"nothing may follow the closing quote", {}, {"\"a,b\"c", enter}, "a,b", "\"a,b\""},
      {"a quote in the middle is kept", {}, {"a\"b", enter}, "a\"b", "a\"b"},
      {"an unclosed quote keeps the rest", {}, {"\"a,b", enter}, "a,b", "\"a,b"},
      {"capitals and blanks stay", {}, {"Ab d ", enter}, "Ab d ", "Ab d "},
      {"the 256th byte is ignored, Backspace takes the 255th", {}, {a254, "bc", backspace, enter}, a254, a254},
      {"Tab after 3 bytes types 5 blanks", {}, {"abc", tab, "x", enter}, "abc     x", "abc     x"},
      {"Tab after 8 bytes types 8 blanks", {}, {"abcdefgh", tab, "x", enter}, "abcdefgh        x",
       "abcdefgh        x"},
      {"Backspace with nothing typed changes nothing", {}, {backspace, backspace, "z", enter}, "z", "z"},
      {"Backspace gives back the wrapped row", {}, {std::string(39, 'k'), backspace, enter},
       std::string(38, 'k'), std::string(38, 'k')},
      {"arrows and F1 type nothing", {}, {"a", key::up, key::left, key::f1, "b", enter}, "ab", "ab"},
      {"Escape types byte 27", {}, {escape, "a", enter}, "\x1b" "a", "\x1b" "a"},
      {"line feed, form feed and 28 to 31 are ignored", {}, {"a", 10, 12, 28, 31, "b", enter}, "ab", "ab"},
      {"a pause swallows the next key", {}, {"a", key::pause, "b", "c", enter}, "ac", "ac"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    // Bounds the simulated time, so a prompt that never sees its Enter ends the test instead of
    // waiting forever.
    sim.host().set_time_limit_ms(60'000);
    set_up_page();
    // Taken before the waiting keys, which must not draw anything until the prompt starts.
    const PageBytes before = sim.page().pixels;
    // Pressed and released outside the prompt, so they sit in the key buffer when it begins.
    for (std::int32_t code : c.waiting.codes) {
      key_press(code);
      key_release(code);
    }
    double t = sim.host().now_ms();
    for (std::int32_t code : c.typed.codes) sim.host().press_at(t += key_gap_ms, code);

    // A non-empty start shows the answer is replaced, not appended to.
    std::string answer = "before";
    prompt_statement(answer);

    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(first_difference(sim.page().pixels, page_showing(before, c.shown)), "");
    // Ceiling of (2 + length) / 40: 38 bytes give 40, one row, cursor on row 2; 39 bytes give 41,
    // two rows, cursor on row 3; nothing typed still uses row 1.
    const int rows_used = (2 + static_cast<int>(c.shown.size()) + 39) / 40;
    EXPECT_EQ(sim.page().cursor_row, 1 + rows_used);
    EXPECT_EQ(sim.page().cursor_column, 1);
    EXPECT_FALSE(sim.page().wrap_pending);
    // An empty read after the prompt shows no typed key was left in the buffer.
    EXPECT_EQ(read_key_string(), "") << "every typed key was read";
  }
}

struct CursorCase {
  const char* name;
  std::string typed;
  int row, column;
  bool wrap_pending;
};

// Looked at while the input waits for its next key.
TEST(LineInput, TheCursorIsTheCellAtTheTextCursorXoredWithTheTextColour) {
  // 38 bytes plus "? " fill column 40 exactly, so the cursor stays there with the break owed; a
  // 39th byte moves onto row 2, leaving the cursor at column 2.
  const CursorCase cases[] = {
      {"after two bytes", "ab", 1, 5, false},
      {"on the last echoed glyph while its line break is owed", std::string(38, 'm'), 1, 40, true},
      {"at the start of the next row", std::string(39, 'm'), 2, 2, false},
      {"at the prompt's end before any key", "", 1, 3, false},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimRuntime sim;
    set_up_page();
    const PageBytes before = sim.page().pixels;
    double t = sim.host().now_ms();
    for (unsigned char ch : c.typed) sim.host().press_at(t += key_gap_ms, ch);
    PageBytes seen{};
    int row = 0, column = 0;
    bool wrap = false;
    // Runs at t + 100, after the last typed key and before the Enter at t + 150, while the prompt
    // is waiting.
    sim.host().at_ms(t + 100, [&] {
      seen = sim.page().pixels;
      row = sim.page().cursor_row;
      column = sim.page().cursor_column;
      wrap = sim.page().wrap_pending;
    });
    sim.host().press_at(t + 150, enter);
    std::string answer;
    prompt_statement(answer);

    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(wrap, c.wrap_pending);
    PageBytes want = page_showing(before, c.typed);
    // The text cell at 1-based (row, column) covers pixels 8 * (column - 1) to 8 * column - 1
    // across and the same for rows: row 1, column 5 is x 32 to 39, y 0 to 7.
    for (int y = 8 * (c.row - 1); y < 8 * c.row; ++y)
      for (int x = 8 * (c.column - 1); x < 8 * c.column; ++x) want[y * page_width + x] ^= fg;
    EXPECT_EQ(first_difference(seen, want), "");
  }
}

// The page as colours through its palette, comparable with sim.host().shown_frame().
std::vector<std::uint32_t> frame_of(const Surface& page) {
  std::vector<std::uint32_t> out(page_bytes);
  for (int k = 0; k < page_bytes; ++k) out[k] = page.palette[page.pixels[k]];
  return out;
}

// The game-over screens are drawn in manual display and first seen when the
// input starts reading.
TEST(LineInput, PresentsWhileReadingThenGoesBackToTheEarlierDisplay) {
  // 0 starts in manual display, 1 in automatic; the mode must be the same after the prompt.
  for (const int earlier : {0, 1}) {
    SCOPED_TRACE(earlier == 0 ? "from manual" : "from automatic");
    SimRuntime sim;
    set_up_page();
    if (earlier == 0) display_now();  // manual from here on
    ASSERT_EQ(sim.runtime().presentation.auto_display_mode.load(), earlier);
    const double t = sim.host().now_ms();
    sim.host().type_at(t + 40, "hi");
    std::vector<std::uint32_t> shown_while_reading, wanted_while_reading;
    // Sampled after "hi" arrived and before the Enter at t + 400, while the prompt still reads.
    sim.host().at_ms(t + 300, [&] {
      shown_while_reading = sim.host().shown_frame();
      wanted_while_reading = frame_of(sim.page());
    });
    sim.host().press_at(t + 400, enter);
    std::string answer;
    prompt_statement(answer);

    EXPECT_EQ(answer, "hi");
    EXPECT_TRUE(shown_while_reading == wanted_while_reading) << "the window showed the prompt, the text and the cursor";
    EXPECT_EQ(sim.runtime().presentation.auto_display_mode.load(), earlier);
    if (earlier == 0) {
      // The line break after Enter moved nothing visible; the last frame is the page now.
      sim.host().sleep_ms(40);
      EXPECT_TRUE(sim.host().shown_frame() == frame_of(sim.page()));
    }
  }
}

// Every key the window can hand over, with each modifier held, typed into
// prompts one after the other: whatever a key stores, no answer holds a
// zero byte (a key stored as two zero bytes would read as one).
TEST(LineInput, NoTypedAnswerEverHoldsAZeroByte) {
  using namespace key;
  // Each set is held around every key; the keys go through all sets in turn, each with a fresh
  // runtime.
  const std::vector<std::vector<std::int32_t>> modifier_sets = {
      {}, {left_shift}, {left_ctrl}, {right_alt}, {right_ctrl, left_shift}};
  std::vector<std::int32_t> keys;
  // All byte codes, including 13, which ends an answer by itself.
  for (std::int32_t c = 0; c < 256; ++c) keys.push_back(c);
  for (std::int32_t c = f1; c <= delete_key; ++c)
    if (c != f4) keys.push_back(c);  // Alt+F4 would end the program
  for (const auto& modifiers : modifier_sets) {
    SCOPED_TRACE(testing::Message() << modifiers.size() << " modifiers, the first "
                                    << (modifiers.empty() ? 0 : modifiers[0] - special));
    SimRuntime sim;
    sim.host().set_time_limit_ms(120'000);
    set_up_page();
    double t = sim.host().now_ms();
    int typed = 0;
    for (std::int32_t code : keys) {
      // Captures `modifiers` by reference; the loop's vector outlives every callback, which run
      // inside prompt_statement below.
      sim.host().at_ms(t += key_gap_ms, [&modifiers, code] {
        for (std::int32_t m : modifiers) key_press(m);
        key_press(code);
        key_release(code);
        for (std::int32_t m : modifiers) key_release(m);
      });
      // Enter now and then, so that no key meets a full answer.
      if (++typed % 20 == 0) sim.host().press_at(t += key_gap_ms, enter);
    }
    sim.host().press_at(t += key_gap_ms, enter);
    int answers = 0;
    // Keeps prompting until the clock passes the last scheduled Enter; each call returns at the
    // next Enter.
    while (sim.host().now_ms() < t) {
      std::string answer;
      prompt_statement(answer);
      ++answers;
      EXPECT_EQ(answer.find('\0'), std::string::npos) << "answer " << answers << " holds a zero byte";
    }
    // One forced Enter per 20 keys, rounded down; Enter-like keys in the list only add answers.
    EXPECT_GE(answers, static_cast<int>(keys.size() / 20));
  }
}

TEST(LineInput, DoesNothingWhileAnErrorIsPending) {
  SimRuntime sim;
  set_up_page();
  // Switches to manual, which the error must leave unchanged.
  display_now();
  const PageBytes before = sim.page().pixels;
  raise_runtime_error(5);
  // Keys with a closing "\r" are typed anyway; the pending error must keep the input from waiting
  // for them.
  sim.host().type_at(sim.host().now_ms() + 20, "xy\r");
  std::string answer = "kept";
  const double start = sim.host().now_ms();
  input_line_to_variables(answer, true);
  EXPECT_EQ(answer, "kept");
  EXPECT_EQ(sim.host().now_ms(), start) << "no wait";
  EXPECT_EQ(first_difference(sim.page().pixels, before), "");
  EXPECT_EQ(sim.runtime().presentation.auto_display_mode.load(), 0);
}

TEST(LineInput, NoMemoryForAPageCopyIsACriticalError) {
  const struct {
    std::size_t copies_made;
    const char* caption;
  } cases[] = {{0, "Critical Error #16"}, {1, "Critical Error #17"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    SimRuntime sim;
    set_up_page();
    std::string answer;
    // sim.run returns the exit code the body ends the program with; each case expects one box and
    // critical_error_exit_code.
    const int code = sim.run([&] {
      FailingAllocations no_page(page_bytes, c.copies_made);
      input_line_to_variables(answer, true);
    });
    EXPECT_EQ(code, critical_error_exit_code);
    ASSERT_EQ(sim.host().boxes().size(), 1u);
    EXPECT_EQ(sim.host().boxes()[0].caption, c.caption);
    EXPECT_EQ(sim.host().boxes()[0].text, "Out of memory");
  }
}

}  // namespace
