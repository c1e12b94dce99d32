// The rules of the window side: what runtime key a keysym is, how the
// window follows the presentation mode, where a frame is drawn, and what a
// display pass draws while playing, paused and exposed.
#include <gtest/gtest.h>
#include <unistd.h>
// After GoogleTest, whose names the X headers' macros would take.
#include <X11/X.h>
#include <X11/keysym.h>

#include <climits>
#include <filesystem>

#include "platform/host/glut_window.h"
#include "platform/host/key_stream.h"
#include "platform/host/program_folder.h"
#include "platform/keyboard.h"

namespace {

// The table pairs each keysym the runtime accepts with its code: letters and printable characters
// keep their own code, including the Latin-1 é as 0xE9, keypad digits and operators give the same
// characters as the main keys, and keypad Down, Next and Delete share the main block's key
// constants. Left Tab and Tab both give 9, and each Meta key counts as the Alt key on its own
// side.
TEST(KeyCodeOfKeysym, KeysTheRuntimeKnowsAndOnesItIgnores) {
  const std::pair<std::uint32_t, std::int32_t> known[] = {
      {XK_a, 'a'},           {XK_A, 'A'},           {XK_5, '5'},
      {XK_space, ' '},       {XK_asciitilde, '~'},  {XK_eacute, 0xE9},
      {XK_BackSpace, 8},     {XK_Tab, 9},           {XK_ISO_Left_Tab, 9},  // Shift+Tab
      {XK_Return, 13},       {XK_KP_Enter, 13},     {XK_Escape, 27},
      {XK_KP_7, '7'},        {XK_KP_Multiply, '*'}, {XK_KP_Decimal, '.'},
      {XK_KP_Equal, '='},    {XK_Delete, key::delete_key}, {XK_KP_Delete, key::delete_key},
      {XK_F1, key::f1},      {XK_F4, key::f4},      {XK_F12, key::f12},
      {XK_Up, key::up},      {XK_KP_Down, key::down}, {XK_Left, key::left},
      {XK_Right, key::right}, {XK_Prior, key::page_up}, {XK_KP_Next, key::page_down},
      {XK_Home, key::home},  {XK_End, key::end},    {XK_Insert, key::insert},
      {XK_Shift_L, key::left_shift}, {XK_Shift_R, key::right_shift},
      {XK_Control_L, key::left_ctrl}, {XK_Control_R, key::right_ctrl},
      {XK_Alt_L, key::left_alt}, {XK_Meta_L, key::left_alt},  // Shift+Alt
      {XK_Alt_R, key::right_alt}, {XK_Meta_R, key::right_alt},
      {XK_Caps_Lock, key::caps_lock}, {XK_Num_Lock, key::num_lock}, {XK_Scroll_Lock, key::scroll_lock},
      {XK_Pause, key::pause}, {XK_Break, key::break_key},
  };
  // Printing in hex shows a failing keysym in the form the X headers define it.
  for (const auto& [sym, code] : known) EXPECT_EQ(key_code_of_keysym(sym), code) << "keysym " << std::hex << sym;
  // The ignored list covers NoSymbol, the control-range values 0x1F, 0x7F and 0x9F, keys with no
  // runtime code such as Super, Menu, Print and F13, and a non-Latin letter; each must come back
  // with no value.
  for (std::uint32_t sym : {std::uint32_t{NoSymbol}, std::uint32_t{0x1F}, std::uint32_t{0x7F}, std::uint32_t{0x9F},
                            std::uint32_t{XK_Super_L}, std::uint32_t{XK_Menu}, std::uint32_t{XK_Print},
                            std::uint32_t{XK_KP_Begin}, std::uint32_t{XK_F13}, std::uint32_t{XK_ISO_Level3_Shift},
                            std::uint32_t{XK_Cyrillic_a}})
    EXPECT_FALSE(key_code_of_keysym(sym).has_value()) << "keysym " << std::hex << sym;
}

// A requested value of -1 stands for no pending request. In the states below, the third
// WindowState field is false only while a size report is still awaited, and the fourth is true
// only for full-screen windows.
struct PlanCase {
  const char* what;
  int mode, requested;
  WindowState window;
  WindowAction action;
  int new_mode;
  bool done;
};

// Modes read from the case names: 0 is windowed, 1 full screen stretched, 2 full screen with the
// aspect kept. The frame is 320x200, so a windowed 640x400 window is reshaped and a 320x200 one is
// left alone.
TEST(PlanPresentation, WindowFollowsTheMode) {
  const WindowState created{640, 400, true, false};
  const WindowState waiting{640, 400, false, false};
  const WindowState page_sized{320, 200, true, false};
  const WindowState full{1280, 800, true, true};
  const WindowState full_waiting{640, 400, false, true};
  // A request counts as done only once the window's size is known; until then nothing is asked and
  // the mode stays. Going from 1 to 2 on a full window needs no window action, only the new mode.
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

// The expected area gives the offset and size inside the client area, plus whether linear
// filtering is used.
struct AreaCase {
  int mode;
  bool smooth;
  int client_w, client_h;
  DrawArea area;
};

// With aspect kept, the frame's 320:200 ratio fits the client: at 1280x1024 the height is
// 1280*200/320 = 800, leaving (1024-800)/2 = 112 above; at 2000x800 the width is 1280 and x is
// 360; at 1000x1000 the height is 625 and y is 187.5 cut down to 187. Filtering needs smoothing
// asked for and a size other than the frame's own, yet a 0x0 client still reports linear.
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

// The expected flags say whether the presentation is applied, the newest frame shown, the shown
// picture drawn again, and a frame kept held.
struct DisplayCase {
  const char* what;
  DisplayInput in;  // draw due, held, paused, exposed, picture shown
  bool apply, show, redraw, held;
};

// While paused, a new frame is applied but held rather than shown; exposure redraws the picture
// already on screen, unless none has been shown yet. After resuming, a held frame is the one
// shown.
TEST(PlanDisplay, PausedPictureStaysAndIsDrawnAgainWhenExposed) {
  const DisplayCase cases[] = {
      {"playing, a new frame", {true, false, false, false, true}, true, true, false, false},
      {"playing, nothing new", {false, false, false, false, true}, false, false, false, false},
      {"playing, exposed: the frame on screen again", {false, false, false, true, true}, false, true, false, false},
      {"paused, a new frame waits", {true, false, true, false, true}, true, false, false, true},
      {"paused, nothing new", {false, true, true, false, true}, false, false, false, true},
      {"paused, exposed: the paused picture again", {false, false, true, true, true}, false, false, true, false},
      {"paused, exposed while a frame waits", {true, true, true, true, true}, true, false, true, true},
      {"paused, exposed before any picture", {false, false, true, true, false}, false, false, false, false},
      {"resumed: the waiting frame", {false, true, false, false, true}, false, true, false, false},
  };
  for (const auto& c : cases) {
    const DisplayPass pass = plan_display(c.in);
    EXPECT_EQ(pass.apply_presentation, c.apply) << c.what;
    EXPECT_EQ(pass.show_newest, c.show) << c.what;
    EXPECT_EQ(pass.redraw_shown, c.redraw) << c.what;
    EXPECT_EQ(pass.held, c.held) << c.what;
  }
}

// Moving to the root first keeps the test from passing just because it started in the program's
// folder. The program's own path comes from the Linux /proc/self/exe link, and the earlier working
// folder is restored at the end.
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
