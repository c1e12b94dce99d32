/*
 * Checks how the snake's bulge is drawn and counted over whole frames: a pixel on each side of
 * body pixels one to four, in the snake's green. Each test sets game variables between frames
 * through the FrameTest fixture and runs frames. It then compares the colour-2 pixels in a box
 * around the snake, and bulge_active and bulge_frames, with the expected values. A bulge starts
 * from a mouth on a prey position, a mouth resting there, or a caught rat, and lasts four drawn
 * frames.
 */
#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "tests/support/frame_fixture.h"

namespace {

class BulgeFrames : public FrameTest {
 protected:
  // Heading 1 is right, with the snake at (200, 150): body pixels run 200 to 206 and the mouth
  // sits at 207.
  BulgeFrames() { put_snake(200, 150, 1); }
  // The snake's green and the bulge, in the box around the snake.
  PixelSet green() { return pixels_of(2, 185, 135, 215, 165); }
  // Pressed and released at once; the second test relies on the next frame's key polling to act on
  // the key.
  void press(char key) {
    key_press(key);
    key_release(key);
  }
};

TEST_F(BulgeFrames, TheBulgeLiesBesideTheBodysPixelsOneToFourForEachHeading) {
  // For heading right, body pixels 201 to 204 on row 150 gain neighbours on rows 149 and 151, and
  // bulge_x, bulge_y name the first of them, (201, 150). Heading left or up, the count runs back
  // from the snake's position, so the bulge covers 199 down to 196, or 149 up to 146.
  const struct {
    const char* name;
    float direction;
    PixelSet body, bulge;  // body: the green pixels without the bulge
    float bulge_x, bulge_y;
  } cases[] = {
      {"right", 1, run_of(200, 150, 206, 150), run_of(201, 149, 204, 149) + run_of(201, 151, 204, 151), 201, 150},
      {"left", 2, run_of(194, 150, 200, 150), run_of(196, 149, 199, 149) + run_of(196, 151, 199, 151), 199, 150},
      {"down", 3, run_of(200, 150, 200, 156), run_of(199, 151, 199, 154) + run_of(201, 151, 201, 154), 200, 151},
      {"up", 4, run_of(200, 144, 200, 150), run_of(199, 146, 199, 149) + run_of(201, 146, 201, 149), 200, 149},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_snake(200, 150, c.direction);
    frame();
    EXPECT_EQ(green(), c.body) << "no bulge while it is off";

    // One frame with the bulge on draws it and moves bulge_frames from 0 to 1.
    g.bulge_active = 1;
    frame();
    EXPECT_EQ(green(), c.body + c.bulge);
    EXPECT_EQ(g.bulge_x, c.bulge_x);
    EXPECT_EQ(g.bulge_y, c.bulge_y);
    EXPECT_EQ(g.bulge_frames, 1);
    // Reset by hand so the next heading starts with no bulge.
    g.bulge_active = 0;
    g.bulge_frames = 0;
  }
}

// Shared by the resting-mouth test, where the snake never moves from the fixture's start.
const PixelSet body_right = run_of(200, 150, 206, 150);
const PixelSet bulge_right = run_of(201, 149, 204, 149) + run_of(201, 151, 204, 151);

TEST_F(BulgeFrames, AMouthOnAPreyPositionShowsTheBulgeInThatFrameAndTheThreeAfter) {
  frame();
  g.prey_b_x = 207;  // where this frame's mouth will be
  g.prey_b_y = 150;
  press('j');  // this frame's key polling moves the mouth off that spot
  // The bulge is drawn in four frames, but by the fourth the counters already read 0: it is drawn
  // and ended in the same frame, and the fifth frame shows the plain body.
  const struct {
    bool drawn;
    float active, frames;
  } expected[] = {{true, 1, 1}, {true, 1, 2}, {true, 1, 3}, {true, 0, 0}, {false, 0, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i << " of the bulge");
    frame();
    // The 'j' moves the snake one pixel right after frame 0 is drawn, so from frame 1 on the body
    // starts at 201.
    const int x = i == 0 ? 200 : 201;
    EXPECT_EQ(green(), expected[i].drawn ? run_of(x, 150, x + 6, 150) + run_of(x + 1, 149, x + 4, 149) + run_of(x + 1, 151, x + 4, 151)
                                         : run_of(x, 150, x + 6, 150));
    EXPECT_EQ(g.bulge_active, expected[i].active);
    EXPECT_EQ(g.bulge_frames, expected[i].frames);
  }
}

TEST_F(BulgeFrames, AMouthRestingOnAPreyPositionKeepsTheBulgeOn) {
  g.prey_c_x = 207;
  g.prey_c_y = 150;
  // Each bulge lasts four frames, so frames 1 to 4 and 5 to 8 are whole bulges, and in frame 9 the
  // mouth, still on prey C, starts a third with bulge_frames 1.
  frames(9);  // two whole bulges, and a third begun at once
  EXPECT_EQ(green(), body_right + bulge_right);
  EXPECT_EQ(g.bulge_active, 1);
  EXPECT_EQ(g.bulge_frames, 1);
}

TEST_F(BulgeFrames, ARatCaughtShowsTheBulgeFromTheNextFrame) {
  const struct {
    const char* name;
    int bulge_frames_at_catch;  // bulge frames drawn before the catch, in the frames up to it
    int frames_drawn_after;
  } cases[] = {
      {"no bulge running", 0, 4},
      {"caught as the bulge is drawn the second time", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_snake(200, 150, 3);  // heading down: mouth (200, 157)
    // Starting the bulge one frame early makes the catch frame its second drawn frame, so
    // bulge_frames reads 2.
    if (c.bulge_frames_at_catch > 0) {
      g.bulge_active = 1;
      frames(c.bulge_frames_at_catch - 1);
    }
    // A rat running right that this frame's move puts at (198, 156): its box holds the mouth.
    g.rat_heading = 3;
    g.rat_x = 197;
    g.rat_y = 156;
    g.rat_step_counter = 1;
    frame();
    ASSERT_EQ(g.rat_heading, 0) << "caught";
    // A catch during a running bulge does not restart it: case two draws 2 before and 2 after,
    // four in all, the same as case one's 4 after the catch.
    EXPECT_EQ(g.bulge_frames, c.bulge_frames_at_catch);
    const PixelSet body_down = run_of(200, 150, 200, 156);
    const PixelSet bulge_down = run_of(199, 151, 199, 154) + run_of(201, 151, 201, 154);
    EXPECT_EQ(green(), c.bulge_frames_at_catch == 0 ? body_down : body_down + bulge_down)
        << "a bulge begun by the catch shows from the next frame";
    for (int i = 0; i < c.frames_drawn_after; ++i) {
      frame();
      EXPECT_EQ(green(), body_down + bulge_down) << "frame " << i + 1 << " after the catch";
    }
    frame();
    EXPECT_EQ(green(), body_down) << "then it ends";
    EXPECT_EQ(g.bulge_active, 0);
    EXPECT_EQ(g.bulge_frames, 0);
  }
}

}  // namespace
