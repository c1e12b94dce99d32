// The source lines that the statement check sees through the title, the
// level start and the status lines.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "tests/support/sim_fixture.h"

namespace {

class TextLines : public SimTest {
 protected:
  SimHost& host = sim.host();
  GameVars g;
  // Runs one game routine on the fixture's own variables under trace_statements, giving the source
  // line of every statement it ran, in order.
  std::vector<int> trace(void (*part)(GameVars&)) {
    return sim.trace_statements([&] { part(g); });
  }
};

// Both ends are included, e.g. lines(134, 137) gives 134, 135, 136, 137; from > to gives an empty
// vector.
std::vector<int> lines(int from, int to) {
  std::vector<int> v;
  for (int l = from; l <= to; ++l) v.push_back(l);
  return v;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TextLines, Title) {
  // The title waits for a key, so the press at 500 ms is what lets the traced call return.
  host.press_at(500, 'q');
  EXPECT_EQ(trace(title_screen), lines(18, 24));
}

TEST_F(TextLines, LevelStartRunsTheRowOfItsLevelOnly) {
  struct Case {
    float level_before;
    std::vector<int> want;
  };
  // Every level runs head and tail; only the nine-line middle block moves, starting at 32 + 10 ×
  // level_before, e.g. 4 gives 72 to 80.
  const std::vector<int> head = {26, 27, 28, 29, 31};
  const std::vector<int> tail = lines(134, 137) + std::vector<int>{140};
  const Case cases[] = {
      {0, head + lines(32, 40) + tail},
      {4, head + lines(72, 80) + tail},
      {9, head + lines(122, 130) + tail},
  };
  for (const Case& c : cases) {
    // The trace is labelled with the level being started, e.g. level_before 9 shows as 10.
    SCOPED_TRACE(c.level_before + 1);
    g.level = c.level_before;
    EXPECT_EQ(trace(level_start), c.want);
  }
}

TEST_F(TextLines, StatusLines) { EXPECT_EQ(trace(status_lines), (std::vector<int>{148, 149, 150})); }

}  // namespace
