/*
 * Tests frame presentation through three FrameSlots, each free, being written, ready or on screen,
 * with an order stamp taken from frame_counter. render_screen_to_frame turns the page into a ready
 * frame and display_now presents it, dropping a frame whose page has not changed, while
 * choose_frame_to_show and finish_frame_show pick the newest ready frame and free older ones. The
 * tests also cover automatic display by the housekeeping thread on simulated time, screen mode
 * switches, a shutdown ending a wait, and a pending error that blocks presenting.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "platform/presentation.h"
#include "platform/timing.h"
#include "tests/support/sim_fixture.h"

namespace {

struct SlotSetup {
  int state;
  std::uint64_t order;
};
using Slots = std::array<SlotSetup, 3>;

// Short names so the slot tables below read as state rows.
constexpr int F = slot_free, W = slot_being_written, R = slot_ready, S = slot_on_screen;

class PresentationTest : public SimTest {
 protected:
  Presentation& pres() { return sim.runtime().presentation; }
  FrameSlot& slot(int i) { return pres().frame_slots[static_cast<std::size_t>(i)]; }
  // Sets only state and order; buffers and sizes stay as they were.
  void set_slots(const Slots& setup) {
    for (int i = 0; i < 3; ++i) slot(i).state = setup[i].state, slot(i).order = setup[i].order;
  }
  std::array<int, 3> states() { return {slot(0).state, slot(1).state, slot(2).state}; }
  int slots_in(int state) {
    int n = 0;
    for (const FrameSlot& s : pres().frame_slots) n += s.state == state;
    return n;
  }
  // Frames made by the game thread alone, nothing running beside it.
  void manual() {
    // No housekeeping thread and auto mode 0, so only the test's calls make or show frames.
    sim.host().set_housekeeping(false);
    pres().auto_display_mode = 0;
  }
};

TEST_F(PresentationTest, TwoPresentsOfAnUnchangedPageMakeOneFrame) {
  manual();
  const auto first = pres().frame_counter.load();
  display_now();
  display_now();
  // Both presents take a frame number, but last_frame_taken stays at the first, since the second
  // page matched it.
  EXPECT_EQ(pres().frame_counter, first + 2);  // both taken
  EXPECT_EQ(pres().last_frame_taken, first + 1);
  EXPECT_EQ(slots_in(R), 1);  // the second dropped
  plot_point(3, 4, 9);
  display_now();
  EXPECT_EQ(slots_in(R), 2);
}

TEST_F(PresentationTest, AFrameIsThePageThroughThePalette) {
  manual();
  plot_point(3, 4, 9);
  plot_point(319, 199, 255);
  display_now();
  // With all three free, the producer takes the last one.
  const FrameSlot& made = slot(2);  // the last free slot
  ASSERT_EQ(made.state, R);
  EXPECT_EQ(made.width, 320);
  EXPECT_EQ(made.height, 200);
  // 320 by 200 pixels of 4 bytes each, 256000.
  EXPECT_EQ(made.capacity, 320u * 200 * 4);
  // Index y * 320 + x: pixel (3, 4) is 1283.
  EXPECT_EQ(made.buffer[4 * 320 + 3], page().palette[9]);
  EXPECT_EQ(made.buffer[199 * 320 + 319], page().palette[255]);
  EXPECT_EQ(made.buffer[0], 0xFF000000u);
  EXPECT_EQ(page().palette[9], 0xFF5555FFu);
}

TEST_F(PresentationTest, AnUnchangedPageIsMadeAfterARequestOrAModeSwitch) {
  manual();
  display_now();
  const auto ready = [&] { return slots_in(R); };
  // Forces the next frame even though the page is unchanged; the flag is cleared once that frame
  // is made.
  request_fullscreen();
  display_now();
  EXPECT_EQ(ready(), 2);
  EXPECT_FALSE(pres().force_next_frame);
  // Two free and one on screen, so the frame the mode switch forces is the only ready one.
  set_slots({{{F, 0}, {F, 0}, {S, 1}}});
  set_screen_mode(13);
  display_now();
  EXPECT_EQ(ready(), 1);
  display_now();  // and then dropped again
  EXPECT_EQ(ready(), 1);
}

struct ProducerCase {
  const char* name;
  Slots before;
  std::optional<int> chosen;  // none: no slot to be had
};

TEST_F(PresentationTest, TheProducerTakesTheLastFreeSlotElseTheOldestReady) {
  const ProducerCase cases[] = {
      {"all free", {{{F, 0}, {F, 0}, {F, 0}}}, 2},
      {"last free before the ready", {{{R, 7}, {F, 0}, {S, 6}}}, 1},
      {"free wins over ready", {{{F, 0}, {R, 5}, {R, 6}}}, 0},
      {"oldest ready", {{{R, 9}, {S, 8}, {R, 7}}}, 2},
      {"oldest ready first", {{{R, 3}, {R, 4}, {S, 2}}}, 0},
      {"none", {{{S, 3}, {W, 4}, {W, 5}}}, std::nullopt},
  };
  manual();
  for (const ProducerCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_slots(c.before);
    // A colour from 1 to 200 that differs with each frame number, so the page always differs from
    // the last frame.
    plot_point(1, 1, static_cast<std::int32_t>(pres().frame_counter.load() % 200 + 1));  // a changed page
    const auto order = pres().frame_counter.load();
    // -1 shows whether the producer set the mode to 0; it stays -1 when no slot was found.
    pres().auto_display_mode = -1;
    render_screen_to_frame();
    if (c.chosen) {
      EXPECT_EQ(slot(*c.chosen).state, R);
      // The frame takes the counter value from before the render, and the counter then moves on by
      // one.
      EXPECT_EQ(slot(*c.chosen).order, order);
      EXPECT_EQ(pres().frame_counter, order + 1);
      EXPECT_EQ(pres().auto_display_mode, 0);
      EXPECT_TRUE(sim.host().boxes().empty());
    } else {
      EXPECT_EQ(states(), (std::array<int, 3>{S, W, W}));
      EXPECT_EQ(pres().frame_counter, order);
      EXPECT_EQ(pres().auto_display_mode, -1);  // nothing further is done
      ASSERT_EQ(sim.host().boxes().size(), 1u);
      EXPECT_EQ(sim.host().boxes()[0].caption, "Alert");
      EXPECT_EQ(sim.host().boxes()[0].text, "Software frame buffer: Failed to find available frame");
    }
  }
}

struct ModeChangeCase {
  const char* name;
  int mode_change, page_mode;
  int mode_change_after;
};

TEST_F(PresentationTest, NoFrameIsMadeWhileAModeChangeStandsOrBeforeThePageExists) {
  const ModeChangeCase cases[] = {
      {"a change asked for is acknowledged", 1, 13, 2},
      {"an acknowledged change still holds the page", 2, 13, 2},
      {"no page yet", 0, 0, 0},
  };
  manual();
  for (const ModeChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A changed page, so only the mode change or the missing page can stop the frame.
    plot_point(2, 2, static_cast<std::int32_t>(pres().frame_counter.load() % 200 + 1));
    page().mode_change = c.mode_change;
    page().mode = static_cast<std::int16_t>(c.page_mode);
    pres().auto_display_mode = -1;
    const auto order = pres().frame_counter.load();
    render_screen_to_frame();
    EXPECT_EQ(pres().frame_counter, order);
    // A requested change (1) becomes acknowledged (2) and an acknowledged one stays; with no page
    // (mode 0) nothing changes.
    EXPECT_EQ(page().mode_change, c.mode_change_after);
    EXPECT_EQ(pres().auto_display_mode, 0);
  }
}

struct DisplayCase {
  const char* name;
  Slots before;
  int shown;  // -1: nothing to show
  std::array<int, 3> after;
  bool frame_changed;
};

TEST_F(PresentationTest, TheDisplayShowsTheNewestFrameAndFreesOlderOnes) {
  // The newest ready frame by order replaces the one on screen, and ready frames older than it are
  // freed, but only when it is newer than the one on screen; being-written slots are never
  // touched.
  const DisplayCase cases[] = {
      {"first frame", {{{F, 0}, {F, 0}, {R, 1}}}, 2, {F, F, S}, true},
      {"newest of two", {{{S, 2}, {R, 4}, {R, 3}}}, 1, {F, S, F}, true},
      {"a ready frame older than the one shown stays", {{{S, 5}, {R, 3}, {F, 0}}}, 0, {S, R, F}, false},
      {"the one being written is left alone", {{{S, 2}, {W, 3}, {R, 4}}}, 2, {F, W, S}, true},
      {"only the one on screen", {{{F, 0}, {S, 2}, {W, 3}}}, 1, {F, S, W}, false},
      {"nothing at all", {{{F, 0}, {W, 1}, {F, 0}}}, -1, {F, W, F}, false},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_slots(c.before);
    const DisplayChoice choice = choose_frame_to_show(false);
    finish_frame_show();
    EXPECT_EQ(choice.slot, c.shown < 0 ? nullptr : &slot(c.shown));
    EXPECT_EQ(states(), c.after);
    EXPECT_EQ(choice.frame_changed, c.frame_changed);
  }
}

TEST_F(PresentationTest, TheDisplayDrawsOnlyWhenSomethingChanged) {
  manual();
  display_now();
  // draw is true when a new frame is shown or the window changed.
  auto show = [](bool window_changed) {
    const DisplayChoice c = choose_frame_to_show(window_changed);
    finish_frame_show();
    return std::pair{c.draw, c.frame_changed};
  };
  EXPECT_EQ(show(false), std::pair(true, true));
  EXPECT_EQ(show(false), std::pair(false, false));  // nothing happened
  EXPECT_EQ(show(true), std::pair(true, false));    // resized, or a mode to apply
  // The page is unchanged, so the frame is dropped; the next pass still draws once without a new
  // frame.
  display_now();                                    // taken and dropped
  EXPECT_EQ(show(false), std::pair(true, false));
  EXPECT_EQ(show(false), std::pair(false, false));
}

TEST_F(PresentationTest, ADisplayPassInsideAnotherReturnsAtOnce) {
  manual();
  display_now();
  const DisplayChoice outer = choose_frame_to_show(false);
  plot_point(5, 5, 3);
  display_now();
  // Nested inside the outer pass, so it returns no slot and leaves the new ready frame alone.
  const DisplayChoice inner = choose_frame_to_show(false);
  finish_frame_show();
  EXPECT_EQ(inner.slot, nullptr);
  EXPECT_EQ(slots_in(R), 1);  // the inner pass touched nothing
  finish_frame_show();
  ASSERT_NE(outer.slot, nullptr);
  EXPECT_TRUE(outer.draw);
  const DisplayChoice next = choose_frame_to_show(false);  // the guard is open again
  finish_frame_show();
  // The frame made inside the outer pass is shown now.
  EXPECT_TRUE(next.frame_changed);
}

class AutomaticDisplayTest : public PresentationTest {
 protected:
  double now() { return sim.host().now_ms(); }
  bool shown(int x, int y, int colour) {
    const auto& f = sim.host().shown_frame();
    // 64000 is 320 * 200, so an empty or other-sized frame never counts as shown.
    return f.size() == 64000 && f[static_cast<std::size_t>(y * 320 + x)] == page().palette[colour];
  }
};

TEST_F(AutomaticDisplayTest, TheFirstPresentAfterTurningItOnWaitsForAnAutomaticFrame) {
  manual();
  sim.host().set_housekeeping(true);
  // The first present after this waits for an automatic frame, at most about 33 ms, and then
  // leaves the display manual.
  autodisplay_on();
  plot_point(10, 10, 14);
  const double start = now();
  display_now();
  EXPECT_GT(now(), start);
  EXPECT_LE(now(), start + 33);
  EXPECT_EQ(pres().auto_display_mode, 0);
  // Gives the display time to show the frame.
  sim.host().sleep_ms(16);
  EXPECT_TRUE(shown(10, 10, 14));

  // Manual from here: made at once, and the housekeeping thread makes none.
  plot_point(11, 10, 14);
  const double manual_start = now();
  const auto counter = pres().frame_counter.load();
  display_now();
  // Manual presents make their frame at once, with no simulated time passing.
  EXPECT_EQ(now(), manual_start);
  EXPECT_EQ(pres().frame_counter, counter + 1);
  plot_point(12, 10, 14);
  sim.host().sleep_ms(100);
  // No frame in 100 ms shows the housekeeping thread makes none while manual.
  EXPECT_EQ(pres().frame_counter, counter + 1);
  EXPECT_FALSE(shown(12, 10, 14));
}

TEST_F(AutomaticDisplayTest, ADrawingIsShownWithoutAPresentWhileAutomatic) {
  // A new runtime starts automatic; this waits past its starting frames.
  sim.host().sleep_ms(40);  // past the start's frames
  plot_point(20, 30, 12);
  const double start = now();
  while (!shown(20, 30, 12) && now() < start + 200) sim.host().sleep_ms(1);
  EXPECT_TRUE(shown(20, 30, 12));
  // Within two automatic rounds plus a display pass.
  EXPECT_LE(now() - start, 32 + 16);
}

TEST(ModeSwitch, WaitsForTheFrameBuilderOnlyWhileFramesAreAutomatic) {
  {
    SimRuntime sim;
    const double start = sim.host().now_ms();
    // Automatic by default, so the switch waits until the frame builder acknowledges it in the
    // round at 16 ms.
    set_screen_mode(13);
    // Acknowledged by the first automatic round, 16 ms into the run, which makes no frame.
    EXPECT_GE(sim.host().now_ms(), 16);
    EXPECT_LT(sim.host().now_ms(), start + 32);
    EXPECT_EQ(sim.runtime().presentation.frame_counter, 1u);
    EXPECT_EQ(sim.page().mode_change, 0);
    // The next round makes the second frame.
    sim.host().sleep_ms(32);
    EXPECT_EQ(sim.runtime().presentation.frame_counter, 2u);
  }
  {
    SimRuntime sim;
    // Manual, so the switch returns with no time passing.
    sim.runtime().presentation.auto_display_mode = 0;
    const double start = sim.host().now_ms();
    set_screen_mode(13);
    EXPECT_EQ(sim.host().now_ms(), start);
  }
}

TEST(ModeSwitch, AShutdownEndsTheWaitForTheFrameBuilder) {
  SimRuntime sim;
  sim.host().set_housekeeping(false);  // no frame builder will come
  sim.host().set_time_limit_ms(1000);
  // The wait ends at the 50 ms exit request instead of running to the time limit.
  sim.host().at_ms(50, [&] { sim.runtime().control.exit_requested = 1; });
  set_screen_mode(13);
  EXPECT_GE(sim.host().now_ms(), 50);
  EXPECT_LT(sim.host().now_ms(), 51);
}

TEST_F(AutomaticDisplayTest, AShutdownEndsTheWaitForAnAutomaticFrame) {
  sim.host().set_housekeeping(false);
  sim.host().set_time_limit_ms(now() + 1000);
  const double start = now();
  // No housekeeping, so only the exit request ends the wait for an automatic frame.
  sim.host().at_ms(start + 20, [&] { sim.runtime().control.exit_requested = 1; });
  display_now();
  EXPECT_GE(now(), start + 20);
  EXPECT_LE(now(), start + 21);
}

TEST_F(PresentationTest, NothingIsPresentedWhileAnErrorIsPending) {
  manual();
  raise_runtime_error(5);
  // With the error pending, no frame is made, no presentation mode is requested and auto display
  // stays off.
  const auto counter = pres().frame_counter.load();
  display_now();
  request_fullscreen();
  autodisplay_on();
  EXPECT_EQ(pres().frame_counter, counter);
  EXPECT_EQ(pres().requested_presentation_mode, -1);
  EXPECT_EQ(pres().auto_display_mode, 0);
}

}  // namespace
