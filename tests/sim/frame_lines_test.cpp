// The source lines that the statement check sees through the middle of a
// frame, from the pools to hunger, with the attention flag raised again
// after every check so that every statement is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/frame_fixture.h"

namespace {

std::vector<int> lines_from_to(int first, int last) {
  std::vector<int> out;
  for (int l = first; l <= last; ++l) out.push_back(l);
  return out;
}

// Whole, so that a failure shows where the two part.
std::string text_of(const std::vector<int>& lines) {
  std::string out;
  for (int l : lines) out += std::to_string(l) + " ";
  return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FrameLines : public FrameTest {
 protected:
  FrameLines() {
    put_snake(250, 150, 1);
    frame();  // into manual display
  }

  // The lines of one frame from the pools step (its first line, 153) up to
  // the end-of-frame tests and thirst (637 on, not included).
  std::vector<int> traced_frame() {
    const std::vector<int> seen = sim.trace_statements([&] { frame(); });
    const auto from = std::find(seen.begin(), seen.end(), 153);
    const auto to = std::find_if(from, seen.end(), [](int line) { return line >= 637; });
    EXPECT_NE(to, seen.end());
    return {from, to};
  }
};

// With every pellet and prey present (the fixture's quiet field): the rolls
// pass them by, and each is drawn where it stands.
const std::vector<int> quiet_rolls = {438, 441, 442, 445, 446, 449, 450, 453};
const std::vector<int> quiet_pellets = {457, 458, 466, 467, 473, 474, 482, 483, 489, 490,
                                        498, 499, 505, 506, 514, 515, 521, 522, 530, 531};
const std::vector<int> quiet_prey_a_to_c = {539, 540, 548, 549, 560, 561, 569, 570, 581, 582, 590, 591};
const std::vector<int> pool_rows = lines_from_to(163, 194);

TEST_F(FrameLines, AQuietFrame) {
  g.shimmer_counter = 10;
  put_snake(98, 55, 1);  // mouth (105, 55) in the upper right pool, this frame and the last
  g.mouth_x = 105;
  g.mouth_y = 55;
  g.drink_counter = 3;
  g.rat_heading = 3;  // running right on a move frame, far from the head
  g.rat_x = 150;
  g.rat_y = 120;
  g.rat_step_counter = 1;
  g.rat_timer = 5;
  g.hunger_timer = 10;

  const std::vector<int> expected =
      std::vector<int>{153} + pool_rows +
      std::vector<int>{196, 197, 203, 210, 218, 219, 220, 221, 226, 227} +  // drinking: the fourth pool holds it
      std::vector<int>{236, 240, 241, 242, 243, 244} +                      // snake heading right
      std::vector<int>{276} +                                               // no bulge
      std::vector<int>{310, 345, 346, 380, 381, 409, 424, 425, 426, 427, 428} + quiet_rolls + quiet_pellets +
      quiet_prey_a_to_c + std::vector<int>{602, 603, 611, 612} + std::vector<int>{622, 635};
  EXPECT_EQ(text_of(traced_frame()), text_of(expected));
}

TEST_F(FrameLines, AFrameInWhichEverythingHappens) {
  g.shimmer_counter = 49;  // the shimmer steps
  g.shimmer_phase = 0;
  put_snake(55, 60, 4);  // heading up: mouth (55, 53) in the upper left pool
  g.mouth_x = 55;
  g.mouth_y = 53;
  g.drink_counter = 149;  // a drink
  g.prey_d_x = 55;        // prey D under the mouth: a bulge, and D eaten
  g.prey_d_y = 53;
  g.rat_timer = 1999;  // a rat enters, on a move frame, from the left
  g.rat_step_counter = 1;
  pin_time_of_day(43'199'973);
  set_random_low_byte(0);
  g.hunger_timer = 499;  // a hunger tick while heading up

  const std::vector<int> expected =
      std::vector<int>{153, 154, 156, 156, 158, 160, 160, 160, 161} + pool_rows +
      std::vector<int>{203, 204, 205, 206, 226, 227, 228, 229, 230, 231} +
      std::vector<int>{236, 259, 260, 261, 262, 263} +
      std::vector<int>{269, 272, 274, 276, 278, 279, 280, 283, 284, 285, 286, 306} +
      std::vector<int>{310, 312, 313, 314, 315, 328, 329, 330, 331, 332, 340} +
      std::vector<int>{345, 346, 380, 381, 409, 424, 425, 426, 427, 428} + quiet_rolls + quiet_pellets +
      quiet_prey_a_to_c + std::vector<int>{602, 603, 611, 612, 613, 614, 615, 616, 617} +
      std::vector<int>{622, 624, 625, 628, 628, 628, 632, 635};
  EXPECT_EQ(text_of(traced_frame()), text_of(expected));
  EXPECT_EQ(g.rat_side, 2);
  EXPECT_EQ(g.bulge_active, 1);
  EXPECT_EQ(g.water, 110);
}

}  // namespace
