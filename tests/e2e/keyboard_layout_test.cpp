// Keys under a player's keyboard layout: the real program under an Xvfb
// whose layout the test sets, the group locked as a layout switch locks it,
// keys pressed by keycode. A key must do what the system types with it: in
// the active group, at AltGr's level, and under a keymap replaced while the
// program runs.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/e2e/play_page.h"
#include "tests/support/screen_text.h"
#include "tests/support/xsession.h"

namespace {

using play_page::Snake;

constexpr int prompt_fg = 15, prompt_bg = 1;

// The keycode that types `keysym` in `group` at `level`; a keymap without
// one is a broken setup, not a fault of the program.
unsigned keycode_typing(XSession& x, unsigned long keysym, int group, int level = 0) {
  const unsigned keycode = x.keycode_of(keysym, group, level);
  if (keycode == 0) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%lx", keysym);
    throw std::runtime_error(std::string("no key types keysym ") + name + " in group " + std::to_string(group) +
                             " at level " + std::to_string(level));
  }
  return keycode;
}

std::string snake_text(const Snake& s) {
  static const char* const headings[] = {"?", "right", "left", "down", "up"};
  return "rear end (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") heading " +
         headings[s.direction >= 1 && s.direction <= 4 ? s.direction : 0];
}

// Where the screen shows head-coloured pixels, for a failure message.
std::string heads_seen(const Image& page) {
  std::string seen;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.at(x, y) == vga_colour(play_page::head_colour))
        seen += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return seen.empty() ? " nowhere" : seen;
}

// Empty once play shows this snake; else what was seen instead.
std::string wait_for_snake(XSession& x, const Snake& s, const std::string& name) {
  const std::string e = play_page::wait_for_play(x, s, name);
  if (e.empty()) return e;
  return "wanted the snake with " + snake_text(s) + ", head seen at" + heads_seen(x.screenshot_page()) + "; " + e;
}

// Sets the layouts with `group` locked, starts the game and plays into
// level 1, with that group's Shift at the title and the level's title.
void start_play(XSession& x, const std::string& layouts, int group) {
  x.set_layout(layouts);
  x.lock_group(group);
  ASSERT_NE(play_page::start(x), 0u) << "no window; program said:\n" << x.program_output();
  const unsigned shift = keycode_typing(x, XK_Shift_L, group);
  ASSERT_EQ(play_page::reach_play(x, 5, [&] { x.tap_keycode(shift); }), "");
}

// Starts the prompt probe and waits for its "? ".
void start_prompt(XSession& x) {
  ProgramOptions options;
  options.environment = {{"TW_PROBE", "prompt"}};
  x.start_program(TW_ERROR_PROBE, options);
  ASSERT_NE(x.wait_for_window("Untitled", 20), 0u) << x.program_output();
  ASSERT_TRUE(screen_text::wait_for_row(x, 2, "? ", prompt_fg, prompt_bg));
}

// Empty once the probe printed this answer; else the row it showed.
std::string wait_for_answer(XSession& x, const std::string& answer, const std::string& name) {
  const std::string want = "ANSWER " + answer + " ";
  if (screen_text::wait_for_row(x, 3, want, prompt_fg, prompt_bg)) return {};
  const Image page = x.screenshot_page();
  return "wanted \"" + want + "\", row 3 read \"" + screen_text::row(page, 3, prompt_fg, prompt_bg) +
         "\", row 2 \"" + screen_text::row(page, 2, prompt_fg, prompt_bg) + "\" (kept as " + keep_image(page, name) +
         ")";
}

struct Letter {
  const char* name;
  unsigned long keysym;
};

TEST(KeyboardLayout, RuUsLettersSteerInTheEnglishGroupOnly) {
  constexpr int cyrillic = 0, english = 1;
  XSession x;
  start_play(x, "ru,us", english);
  if (HasFatalFailure()) return;

  // As on "us": d right, w up, x down, a left, each turning the snake
  // about its rear end and moving it one pixel.
  const struct {
    Letter letter;
    Snake after;
  } steering[] = {{{"d", XK_d}, {101, 50, 1}},
                  {{"w", XK_w}, {101, 49, 4}},
                  {{"x", XK_x}, {101, 50, 3}},
                  {{"a", XK_a}, {100, 50, 2}}};
  for (const auto& s : steering) {
    SCOPED_TRACE(s.letter.name);
    x.tap_keycode(keycode_typing(x, s.letter.keysym, english));
    // Where the snake is after a miss is anyone's guess.
    ASSERT_EQ(wait_for_snake(x, s.after, std::string("ru-us-english-") + s.letter.name), "");
  }

  // The same keys in the Cyrillic group type Cyrillic letters. Each is
  // followed by an English d, so that the snake, one pixel further right
  // each time and nothing else, shows that the key before it did nothing.
  Snake snake{100, 50, 2};
  for (const Letter letter : {Letter{"w", XK_w}, Letter{"d", XK_d}, Letter{"x", XK_x}, Letter{"a", XK_a}}) {
    SCOPED_TRACE(letter.name);
    const unsigned keycode = keycode_typing(x, letter.keysym, english);
    x.lock_group(cyrillic);
    x.tap_keycode(keycode);
    x.lock_group(english);
    x.tap_keycode(keycode_typing(x, XK_d, english));
    snake = {snake.x + 1, 50, 1};
    ASSERT_EQ(wait_for_snake(x, snake, std::string("ru-us-cyrillic-") + letter.name), "");
  }
}

TEST(KeyboardLayout, UsDeGermanYMovesUpAndZNothing) {
  constexpr int us = 0, german = 1;
  XSession x;
  start_play(x, "us,de", german);
  if (HasFatalFailure()) return;
  const unsigned y_key = keycode_typing(x, XK_y, german), z_key = keycode_typing(x, XK_z, german);
  ASSERT_EQ(y_key, keycode_typing(x, XK_z, us)) << "the German layout no longer swaps y and z";

  // y moves the snake up without turning it.
  x.tap_keycode(y_key);
  ASSERT_EQ(wait_for_snake(x, {100, 49, 1}, "us-de-y"), "");
  // z steers nothing: after it, the next y is the only move.
  x.tap_keycode(z_key);
  x.tap_keycode(y_key);
  EXPECT_EQ(wait_for_snake(x, {100, 48, 1}, "us-de-z-then-y"), "");
}

TEST(KeyboardLayout, DeAltGrTypesTheThirdLevelAtThePrompt) {
  XSession x;
  x.set_layout("de");
  start_prompt(x);
  if (HasFatalFailure()) return;
  const unsigned altgr = keycode_typing(x, XK_ISO_Level3_Shift, 0);
  const struct {
    Letter key, typed;
  } altgr_keys[] = {{{"q", XK_q}, {"at", XK_at}}, {{"7", XK_7}, {"braceleft", XK_braceleft}}};
  for (const auto& k : altgr_keys) {
    const unsigned keycode = keycode_typing(x, k.key.keysym, 0);
    ASSERT_EQ(keycode, keycode_typing(x, k.typed.keysym, 0, 2))
        << k.key.name << " is not AltGr's key for " << k.typed.name << " under de";
    x.press_keycode(altgr);
    x.tap_keycode(keycode);
    x.release_keycode(altgr);
  }
  x.tap_keycode(keycode_typing(x, XK_Return, 0));
  EXPECT_EQ(wait_for_answer(x, "@{", "de-altgr-answer"), "");
}

TEST(KeyboardLayout, AKeymapSetWhileRunningTypesTheNextKey) {
  struct NewLayout {
    const char* layouts;
    int group;  // locked after the change
    const char* image_name;
  };
  for (const NewLayout c : {NewLayout{"de", 0, "changed-to-de"}, NewLayout{"us,de", 1, "changed-to-us-de"}}) {
    SCOPED_TRACE(c.layouts);
    XSession x;
    x.set_layout("us");
    start_prompt(x);
    if (HasFatalFailure()) return;
    const unsigned us_y = keycode_typing(x, XK_y, 0);
    x.tap_keycode(us_y);
    // The first key from the test's keyboard device comes with the server's
    // notice of a new keyboard, and so waits for a keymap read; a keymap
    // changed before that read would type it. Its echo is waited for first.
    ASSERT_TRUE(screen_text::wait_for_row(x, 2, "? y", prompt_fg, prompt_bg))
        << "the y typed under us; row 2 reads \"" << screen_text::row(x.screenshot_page(), 2, prompt_fg, prompt_bg)
        << "\"";

    x.set_layout(c.layouts);
    x.lock_group(c.group);
    // Looked up again: the keymap is a new one, and there the key that
    // typed y types z.
    const unsigned z_key = keycode_typing(x, XK_z, c.group);
    ASSERT_EQ(z_key, us_y) << "the German layout no longer swaps y and z";
    x.tap_keycode(z_key);
    x.tap_keycode(keycode_typing(x, XK_y, c.group));
    x.tap_keycode(keycode_typing(x, XK_Return, c.group));
    EXPECT_EQ(wait_for_answer(x, "yzy", c.image_name), "");
  }
}

}  // namespace
