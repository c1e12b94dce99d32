// The rules of the window side: what a typed character or a special key
// becomes, how the window follows the presentation mode, and where a frame
// is drawn.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/host/glut_window.h"
#include "platform/host/program_folder.h"
#include "platform/keyboard.h"

namespace {

struct TypedCase {
  unsigned char typed;
  bool ctrl, shift;
  std::int32_t code;
};

TEST(TranslateKey, CharactersAndControlCodes) {
  const TypedCase cases[] = {
      {'a', false, false, 'a'},
      {'A', false, true, 'A'},
      {'5', false, false, '5'},
      {1, true, false, 'a'},       // Ctrl+A arrives as 1
      {26, true, false, 'z'},      // Ctrl+Z as 26
      {1, true, true, 'A'},        // Ctrl+Shift+A
      {10, true, false, 13},       // Ctrl+Enter arrives as line feed
      {10, true, true, 13},
      {10, false, false, 10},      // without Ctrl it stays
      {13, true, false, 'm'},      // Ctrl+M
      {27, true, false, 27},       // Esc is beyond the letters
      {0, true, false, 0},         // Ctrl+Space
      {9, false, false, 9},        // Tab
      {8, false, false, 8},        // Backspace
      {1, false, false, 1},        // a control code typed without Ctrl
      {127, false, false, key::delete_key},
      {127, true, false, key::delete_key},
      {200, false, false, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translate_key(c.typed, c.ctrl, c.shift), c.code)
        << "typed " << int(c.typed) << (c.ctrl ? " ctrl" : "") << (c.shift ? " shift" : "");
  }
}

TEST(TranslateSpecialKey, KnownKeysAndIgnoredOnes) {
  const std::pair<int, std::int32_t> known[] = {
      {GLUT_KEY_F1, key::f1},           {GLUT_KEY_F4, key::f4},
      {GLUT_KEY_F10, key::f10},         {GLUT_KEY_F11, key::f11},
      {GLUT_KEY_F12, key::f12},         {GLUT_KEY_UP, key::up},
      {GLUT_KEY_DOWN, key::down},       {GLUT_KEY_LEFT, key::left},
      {GLUT_KEY_RIGHT, key::right},     {GLUT_KEY_PAGE_UP, key::page_up},
      {GLUT_KEY_PAGE_DOWN, key::page_down}, {GLUT_KEY_HOME, key::home},
      {GLUT_KEY_END, key::end},         {GLUT_KEY_INSERT, key::insert},
      {GLUT_KEY_SHIFT_L, key::left_shift}, {GLUT_KEY_SHIFT_R, key::right_shift},
      {GLUT_KEY_CTRL_L, key::left_ctrl}, {GLUT_KEY_CTRL_R, key::right_ctrl},
      {GLUT_KEY_ALT_L, key::left_alt},  {GLUT_KEY_ALT_R, key::right_alt},
  };
  for (const auto& [glut, code] : known) EXPECT_EQ(translate_special_key(glut), code) << "GLUT key " << glut;
  // Num Lock comes from the lock-state record, Delete as the character 127.
  for (int glut : {GLUT_KEY_NUM_LOCK, GLUT_KEY_BEGIN, GLUT_KEY_DELETE, GLUT_KEY_SUPER_L, GLUT_KEY_SUPER_R, 0, 13,
                   GLUT_KEY_F12 + 1, 999})
    EXPECT_FALSE(translate_special_key(glut).has_value()) << "GLUT key " << glut;
}

struct PlanCase {
  const char* what;
  int mode, requested;
  WindowState window;
  WindowAction action;
  int new_mode;
  bool done;
};

TEST(PlanPresentation, WindowFollowsTheMode) {
  const WindowState created{640, 400, true, false};
  const WindowState waiting{640, 400, false, false};
  const WindowState page_sized{320, 200, true, false};
  const WindowState full{1280, 800, true, true};
  const WindowState full_waiting{640, 400, false, true};
  const PlanCase cases[] = {
      {"windowed takes the frame's size", 0, -1, created, WindowAction::reshape_to_frame, 0, false},
      {"windowed at the frame's size stays", 0, -1, page_sized, WindowAction::none, 0, false},
      {"a resize on its way is not asked again", 0, -1, waiting, WindowAction::none, 0, false},
      {"full screen waits for the size report", 0, 1, waiting, WindowAction::none, 0, false},
      {"full screen once the size is known", 0, 1, created, WindowAction::enter_full_screen, 1, true},
      {"aspect kept from windowed", 0, 2, page_sized, WindowAction::enter_full_screen, 2, true},
      {"stretched to aspect kept stays full screen", 1, 2, full, WindowAction::none, 2, true},
      {"back to windowed takes the frame's size", 2, 0, full, WindowAction::reshape_to_frame, 0, true},
      {"full screen does not follow the frame's size", 1, -1, full, WindowAction::none, 1, false},
      {"full screen asked for, not yet reported", 1, 2, full_waiting, WindowAction::none, 1, false},
  };
  for (const auto& c : cases) {
    const PresentationStep s = plan_presentation(c.mode, c.requested, c.window, 320, 200);
    EXPECT_EQ(s.action, c.action) << c.what;
    EXPECT_EQ(s.mode, c.new_mode) << c.what;
    EXPECT_EQ(s.request_done, c.done) << c.what;
  }
}

struct AreaCase {
  int mode;
  bool smooth;
  int client_w, client_h;
  DrawArea area;
};

TEST(DrawArea, StretchedAspectKeptAndFiltering) {
  const AreaCase cases[] = {
      {1, false, 1280, 800, {0, 0, 1280, 800, false}},
      {1, true, 1280, 800, {0, 0, 1280, 800, true}},
      {1, true, 1280, 1024, {0, 0, 1280, 1024, true}},   // stretched: the aspect ratio is not kept
      {2, false, 1280, 1024, {0, 112, 1280, 800, false}}, // bars above and below
      {2, true, 2000, 800, {360, 0, 1280, 800, true}},    // bars left and right
      {2, false, 1000, 1000, {0, 187, 1000, 625, false}},
      {2, true, 1280, 800, {0, 0, 1280, 800, true}},      // same aspect as the frame: all of it
      {0, true, 320, 200, {0, 0, 320, 200, false}},       // at its own size never filtered
      {2, true, 320, 200, {0, 0, 320, 200, false}},
      {0, true, 640, 400, {0, 0, 640, 400, true}},
      {2, true, 0, 0, {0, 0, 0, 0, true}},                // a minimised window draws nothing
  };
  for (const auto& c : cases) {
    const DrawArea a = draw_area(c.mode, c.smooth, c.client_w, c.client_h, 320, 200);
    const auto label = testing::Message() << "mode " << c.mode << " smooth " << c.smooth << " in " << c.client_w
                                          << "x" << c.client_h;
    EXPECT_EQ(a.x, c.area.x) << label;
    EXPECT_EQ(a.y, c.area.y) << label;
    EXPECT_EQ(a.width, c.area.width) << label;
    EXPECT_EQ(a.height, c.area.height) << label;
    EXPECT_EQ(a.linear, c.area.linear) << label;
  }
}

TEST(ProgramFolder, BecomesTheWorkingFolder) {
  const auto before = std::filesystem::current_path();
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_TRUE(enter_program_folder());
  EXPECT_EQ(std::filesystem::current_path(), self.parent_path());
  EXPECT_TRUE(std::filesystem::exists(self.filename())) << "the program file is found by its bare name";
  std::filesystem::current_path(before);
}

}  // namespace
