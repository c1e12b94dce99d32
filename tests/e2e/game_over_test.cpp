// The real program under Xvfb, left alone until its snake starves: the
// game-over screen, an answer typed at its prompt, the end statement and
// exit code 0, and the game-over sound in the captured mix.
//
// Nothing speeds the snake's end. Its head starts in a pool, so it drinks
// and never goes thirsty; 650 health less 40 every 500 frames ends it at the
// 17th hunger tick, 8500 frames into play: 142 s at 60 frames a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime.h"
#include "platform/sound.h"
#include "tests/support/page_text.h"
#include "tests/support/screen_text.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/wav_file.h"
#include "tests/support/xsession.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const std::string died = "SNAKE HAS DIED! GAME OVER!! :(";
const std::string any_key = "Press any key to continue";

PageBytes text_page(const std::vector<std::pair<int, std::string>>& rows) {
  PageBytes page;
  page.fill(120);
  for (const auto& [row, text] : rows) paint_text(page, row, 1, text, 15, 120);
  return page;
}

// The health on the second status line ("...| FOOD: 650 | WATER: ..."), or
// -1 where it cannot be read, as under a rat running across the top.
int health_shown(const Image& shot) {
  const std::string row = screen_text::row(shot, 2, 15, 120);
  const std::size_t at = row.find("FOOD: ");
  if (at == std::string::npos) return -1;
  std::size_t end = 0;
  try {
    const int value = std::stoi(row.substr(at + 6), &end);
    return end > 0 ? value : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

// The game-over sound as the program holds it: decoded by the runtime's own
// open, from the file beside the program.
std::vector<float> game_over_sound() {
  SimRuntime runtime;
  const std::string file = std::filesystem::path(TW_PROGRAM).parent_path() / "gameover.ogg";
  const std::int32_t handle = sound_open_file(file);
  if (handle == 0) return {};
  const SoundSlot& slot = rt().sound.row(handle);
  std::vector<float> out;
  for (std::int16_t s : slot.samples[0]) out.push_back(s / 32768.0f);
  return out;
}

// Normalized correlation of the capture from `at` with the sound, over its
// first `length` samples.
double correlation(const std::vector<float>& capture, std::size_t at, const std::vector<float>& sound,
                   std::size_t length) {
  if (at + length > capture.size()) return 0;
  double cs = 0, cc = 0, ss = 0;
  for (std::size_t k = 0; k < length; ++k) {
    cs += capture[at + k] * sound[k];
    cc += capture[at + k] * capture[at + k];
    ss += sound[k] * sound[k];
  }
  return cc > 0 && ss > 0 ? cs / std::sqrt(cc * ss) : 0;
}

struct Found {
  double seconds = -1;  // where the sound starts in the capture
  double match = 0;     // correlation over the whole sound
};

// Looks for the whole sound in the capture between two times: first with
// its first tenth of a second at every sample, then with all of it at the
// best places found.
Found find_sound(const std::vector<float>& capture, int rate, const std::vector<float>& sound, double from_s,
                 double to_s) {
  const std::size_t head = std::min<std::size_t>(sound.size(), rate / 10);
  std::vector<std::pair<double, std::size_t>> candidates;
  const std::size_t first = static_cast<std::size_t>(std::max(0.0, from_s) * rate);
  const std::size_t last = std::min(capture.size(), static_cast<std::size_t>(to_s * rate));
  for (std::size_t at = first; at < last; ++at) candidates.push_back({correlation(capture, at, sound, head), at});
  const std::size_t keep = std::min<std::size_t>(candidates.size(), 40);
  std::partial_sort(candidates.begin(), candidates.begin() + keep, candidates.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  Found best;
  for (std::size_t k = 0; k < keep; ++k) {
    const double whole = correlation(capture, candidates[k].second, sound, sound.size());
    if (whole > best.match) best = {static_cast<double>(candidates[k].second) / rate, whole};
  }
  return best;
}

TEST(GameOver, SnakeLeftToStarveShowsTheGameOverScreenAndAnAnswerEndsTheProgram) {
  const std::vector<float> sound = game_over_sound();
  ASSERT_GT(sound.size(), 44100u) << "gameover.ogg beside the program";

  XSession x;
  ProgramOptions options;
  options.wave_file = x.work_dir() + "/mix.wav";
  const auto started = Clock::now();
  x.start_program(TW_PROGRAM, options);
  const unsigned long window = x.wait_for_window("Untitled", 20);
  ASSERT_NE(window, 0u) << x.program_output();

  // Keys that steer nothing end the title and the level title.
  Image shot;
  auto showing = [&](int row, const std::string& text, int fg, int bg) {
    shot = x.screenshot_page();
    return screen_text::row(shot, row, fg, bg).compare(0, text.size(), text) == 0;
  };
  ASSERT_TRUE(XSession::wait_until([&] { return showing(1, "TRUMBLEWICK", 15, 0); }, 10))
      << keep_image(shot, "game-over-title");
  x.key("q");
  ASSERT_TRUE(XSession::wait_until([&] { return showing(9, "LEVEL 1", 15, 0); }, 5))
      << keep_image(shot, "game-over-level-title");
  x.key("q");
  const auto play_began = Clock::now();

  // Play takes its time, more on a busy machine: the wait goes on while the
  // health on the status line keeps falling (a hunger tick every 500 frames,
  // 8 s at 60 frames a second), within the test's own time limit.
  const double limit = 540, stalled = 120;
  double last_not_seen = 0, first_seen = 0;
  int health = 650, ticks_seen = 0;
  double last_change = seconds_since(play_began), first_tick = 0, last_tick = 0;
  for (;;) {
    const double before = seconds_since(started);
    if (showing(1, died, 15, 120)) {
      first_seen = seconds_since(started);
      break;
    }
    last_not_seen = before;
    const int now_health = health_shown(shot);
    const double t = seconds_since(play_began);
    // A caught rat raises it by 100; it falls again from there.
    if (now_health >= 0 && now_health != health) {
      if (now_health < health) {
        if (ticks_seen++ == 0) first_tick = t;
        last_tick = t;
      }
      health = now_health, last_change = t;
    }
    ASSERT_LT(t - last_change, stalled) << "health stood at " << health << "; kept as "
                                        << keep_image(shot, "game-over-stalled");
    ASSERT_LT(t, limit) << "no game-over screen; kept as " << keep_image(shot, "game-over-missing");
    std::this_thread::sleep_for(std::chrono::milliseconds(health <= 50 ? 200 : 1000));
  }
  const double play_time = seconds_since(play_began);
  std::printf("game-over screen after %.1f s of play; %.1f frames a second between the first and last tick seen\n",
              play_time, ticks_seen > 1 ? 500 * (ticks_seen - 1) / (last_tick - first_tick) : 0.0);

  PageBytes want = text_page({{1, died}, {2, "? "}});
  for (int y = 8; y < 16; ++y)
    for (int xx = 16; xx < 24; ++xx) want[y * 320 + xx] ^= 15;  // the line input's cursor at (2, 3)
  EXPECT_EQ(first_difference(screen_text::indices(shot, {0, 15, 119, 120}), want), "")
      << "kept as " << keep_image(shot, "game-over-screen");
  keep_image(shot, "game-over-seen");

  x.type("no");
  x.key("Return");
  ASSERT_TRUE(XSession::wait_until([&] { return showing(25, any_key, 15, 120); }, 5))
      << "kept as " << keep_image(shot, "game-over-end-statement");
  EXPECT_EQ(first_difference(screen_text::indices(shot, {0, 15, 119, 120}),
                             text_page({{1, died}, {2, "? no"}, {25, any_key}})),
            "")
      << "kept as " << keep_image(shot, "game-over-end-statement");
  // The sound, closed and not stopped, plays on to its end before the key:
  // the capture, begun after `started` and behind the clock on a busy
  // machine, reaches 5 s past the moment the screen was seen.
  EXPECT_TRUE(wait_for_capture(options.wave_file, first_seen + 5, 20))
      << "the capture holds " << captured_seconds(options.wave_file) << " s, the screen was seen at " << first_seen
      << " s";
  x.key("k");
  const auto code = x.wait_exit(5);
  ASSERT_TRUE(code.has_value()) << "still running after the end statement's key";
  EXPECT_EQ(*code, 0) << x.program_output();

  WavAudio mix;
  std::string why;
  ASSERT_TRUE(read_wav(options.wave_file, mix, why)) << why;
  ASSERT_FALSE(mix.channels.empty());
  // The capture starts about when the program opened its sound device, but
  // on a busy machine the wave writer falls behind the clock (4.6 s in 370 s
  // seen here), so the search reaches well before the screen was seen.
  const Found found = find_sound(mix.channels[0], mix.rate, sound, last_not_seen - 12, first_seen + 1);
  std::printf("game-over sound found %.3f s into the capture (screen seen at %.1f s), correlation %.4f\n",
              found.seconds, first_seen, found.match);
  EXPECT_GT(found.match, 0.9);
  if (mix.channels.size() == 2) {
    const Found right = find_sound(mix.channels[1], mix.rate, sound, found.seconds - 0.01, found.seconds + 0.01);
    EXPECT_GT(right.match, 0.9) << "the mono sound in both channels";
  }
}

}  // namespace
