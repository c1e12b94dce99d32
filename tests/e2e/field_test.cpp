// The real program under Xvfb: the food pellets and the prey on the screen of
// play, and a pellet eaten when the test steers the snake's head onto one
// that it found in a screenshot.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound_decode.h"
#include "tests/e2e/play_page.h"
#include "tests/support/page_text.h"
#include "tests/support/screen_text.h"
#include "tests/support/wav_file.h"
#include "tests/support/xsession.h"

namespace {

using Clock = std::chrono::steady_clock;
using Place = std::pair<int, int>;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A screenshot back as colour indices, among the colours play can show.
PageBytes indices_of(const Image& shot) {
  return screen_text::indices(shot, {0, 2, 4, 6, 7, 10, 11, 15, 54, 55, 88, 120});
}

bool in_field(int x, int y) { return x >= 1 && x <= 249 && y >= 25 && y <= 99; }

std::set<Place> pellets_in(const PageBytes& page) {
  std::set<Place> out;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (page[y * 320 + x] == 6) out.insert({x, y});
  return out;
}

// A prey is one pixel of colour 10, 11, 7 or 15 in the field; the rat's body
// is colour 7 too, but its pixels lie together with its tail of colour 88.
std::set<Place> prey_in(const PageBytes& page) {
  std::set<Place> out;
  for (int y = 25; y <= 99; ++y)
    for (int x = 1; x <= 249; ++x) {
      const int c = page[y * 320 + x];
      if (c != 10 && c != 11 && c != 7 && c != 15) continue;
      bool beside_rat = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int n = page[(y + dy) * 320 + x + dx];
          if ((dx || dy) && (n == 7 || n == 88)) beside_rat = true;
        }
      if (!beside_rat || c != 7) out.insert({x, y});
    }
  return out;
}

// Block averages of `factor` samples: the gulp lies below 700 Hz, so an
// eighth of 44,100 Hz keeps it and makes the search eight times shorter
// both ways.
std::vector<double> reduced(const std::vector<float>& in, int factor) {
  std::vector<double> out(in.size() / factor);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double sum = 0;
    for (int k = 0; k < factor; ++k) sum += in[i * factor + k];
    out[i] = sum / factor;
  }
  return out;
}

struct Matches {
  std::vector<double> times;  // seconds into the capture where a match above the threshold starts
  double best_before = 0;     // the best match that starts before `split`
  double best_after = 0;      // and from then on
};

// Where the sound matches the pattern, by normalized cross-correlation.
Matches matches(const std::vector<double>& sound, const std::vector<double>& pattern, int rate, double threshold,
                double split) {
  Matches found;
  const std::size_t m = pattern.size();
  if (sound.size() < m || m == 0) return found;
  double pattern_energy = 0;
  for (double v : pattern) pattern_energy += v * v;
  double window_energy = 0;
  for (std::size_t i = 0; i < m; ++i) window_energy += sound[i] * sound[i];
  std::size_t last = 0;
  for (std::size_t lag = 0; lag + m <= sound.size(); ++lag) {
    if (lag > 0) window_energy += sound[lag + m - 1] * sound[lag + m - 1] - sound[lag - 1] * sound[lag - 1];
    double dot = 0;
    for (std::size_t i = 0; i < m; ++i) dot += sound[lag + i] * pattern[i];
    const double ncc = window_energy > 1e-12 ? dot / std::sqrt(pattern_energy * window_energy) : 0;
    const double t = static_cast<double>(lag) / rate;
    double& best = t < split ? found.best_before : found.best_after;
    best = std::max(best, ncc);
    // The correlation swings about its peak; one gulp is one match.
    if (ncc > threshold && (found.times.empty() || lag >= last + m)) found.times.push_back(t), last = lag;
  }
  return found;
}

// "gulp.ogg" as the program plays it: decoded and brought to the output rate
// by the runtime's own decoder, from the file the program plays.
std::vector<float> gulp_samples() {
  std::ifstream file(std::string(TW_SOURCE_DIR) + "/assets/gulp.ogg", std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
  DecodedSound decoded;
  if (!decode_sound_image(bytes.data(), bytes.size(), decoded)) return {};
  std::vector<float> out;
  for (std::int16_t v : decoded.samples[0]) out.push_back(v / 32768.0f);
  return out;
}

// What the program finds under the name "gulp.ogg".
enum class GulpFile {
  the_game_s,
  missing,
  fifo,          // with no writer: opening it for reading would wait for one
  sparse_8_gib,  // a hole of 8 GiB, which takes no room on the disk
};

// All that the process has read so far through read(2) and its kin.
std::optional<long long> bytes_read_by(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return std::nullopt;
}

class Field : public ::testing::Test {
 protected:
  XSession x;
  unsigned long window = 0;
  Image last;

  void start(const ProgramOptions& options = {}) {
    window = play_page::start(x, options);
    ASSERT_NE(window, 0u) << "no window; program said:\n" << x.program_output();
  }
  // The program copied into a folder of its own with every sound file beside
  // it but "gulp.ogg", in whose place stands `gulp`, and started from there.
  void start_without_gulp(const ProgramOptions& options, GulpFile gulp) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(TW_PROGRAM).parent_path();
    const fs::path folder = fs::path(x.work_dir()) / "no-gulp";
    fs::create_directory(folder);
    const fs::path program = folder / fs::path(TW_PROGRAM).filename();
    fs::copy_file(TW_PROGRAM, program);
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().extension() == ".ogg" && entry.path().filename() != "gulp.ogg")
        fs::copy_file(entry.path(), folder / entry.path().filename());
    const std::string gulp_path = (folder / "gulp.ogg").string();
    if (gulp == GulpFile::fifo) {
      ASSERT_EQ(mkfifo(gulp_path.c_str(), 0644), 0);
    }
    if (gulp == GulpFile::sparse_8_gib) {
      std::ofstream(gulp_path).close();
      fs::resize_file(gulp_path, 8ull << 30);
    }
    ASSERT_EQ(fs::exists(gulp_path), gulp != GulpFile::missing);
    x.start_program(program.string(), options);
    window = x.wait_for_window("Untitled", 20);
    ASSERT_NE(window, 0u) << "no window; program said:\n" << x.program_output();
  }
  void steer_onto_a_pellet(GulpFile gulp);
  // Ends the title and the level title with a key each; play has begun when
  // the field's colour 120 shows.
  void into_play() {
    ASSERT_TRUE(XSession::wait_until([&] { return x.screenshot_page().at(0, 0) == vga_colour(15); }, 10))
        << "no title";
    x.key("q");
    ASSERT_TRUE(XSession::wait_until(
        [&] {
          last = x.screenshot_page();
          return last.at(0, 100) == vga_colour(0) && last.at(0, 64) == vga_colour(15);
        },
        5))
        << "no level title, kept as " << keep_image(last, "field-level-title");
    x.key("q");
    ASSERT_TRUE(XSession::wait_until(
        [&] {
          last = x.screenshot_page();
          return last.at(300, 190) == vga_colour(120);
        },
        5))
        << "no play, kept as " << keep_image(last, "field-play");
  }
  void close_and_expect_exit_zero() {
    const auto sent = Clock::now();
    x.close_window(window);
    // Waited for longer than allowed, so that a slow end shows its time.
    const auto code = x.wait_exit(5);
    ASSERT_TRUE(code.has_value()) << "still running 5 s after the close message";
    EXPECT_EQ(*code, 0) << x.program_output();
    const double took = seconds_since(sent);
    EXPECT_LT(took, 1.0) << "the process ended " << took << " s after the close";
    std::printf("the process ended %.3f s after the close\n", took);
  }
};

TEST_F(Field, PelletsShowFromTheFirstFramesAndPreyWithinAMinute) {
  start();
  into_play();
  // Five, unless two share a pixel or a prey covers one, all in the field;
  // a frame may have been taken while the page was still being drawn.
  std::set<Place> pellets;
  const auto placed = [&] {
    pellets = pellets_in(indices_of(last = x.screenshot_page()));
    return pellets.size() >= 3 && pellets.size() <= 5 &&
           std::all_of(pellets.begin(), pellets.end(), [](Place p) { return in_field(p.first, p.second); });
  };
  EXPECT_TRUE(XSession::wait_until(placed, 1)) << pellets.size() << " pellets";
  for (auto [px, py] : pellets) EXPECT_TRUE(in_field(px, py)) << px << "," << py;
  keep_image(last, "field-pellets");

  const auto play = Clock::now();
  std::set<Place> prey;
  while (prey.empty() && seconds_since(play) < 60) {
    last = x.screenshot_page();
    prey = prey_in(indices_of(last));
  }
  ASSERT_FALSE(prey.empty()) << "no prey within a minute, kept as " << keep_image(last, "field-no-prey");
  std::printf("%zu pellets at the start of play; first prey seen %.1f s into play at (%d, %d)\n", pellets.size(),
              seconds_since(play), prey.begin()->first, prey.begin()->second);
  keep_image(last, "field-prey");
  close_and_expect_exit_zero();
}

// The snake's rear end starts at (100, 50) heading right, its head 7 pixels
// ahead; "y", "n", "g" and "j" move it a pixel without turning. The mix is
// captured, and the gulp is looked for in it: none while the level music
// plays alone, and after the keys one or more, or none if the program has
// no "gulp.ogg" it can play.
void Field::steer_onto_a_pellet(GulpFile gulp) {
  const bool gulp_file_present = gulp == GulpFile::the_game_s;
  const std::vector<float> gulp_sound = gulp_samples();
  ASSERT_FALSE(gulp_sound.empty());
  const double gulp_seconds = static_cast<double>(gulp_sound.size()) / output_rate;
  const std::string wav = x.work_dir() + "/play.wav";
  const auto program_start = Clock::now();
  if (gulp_file_present)
    start({wav, {}});
  else
    start_without_gulp({wav, {}}, gulp);
  if (HasFatalFailure()) return;
  into_play();
  if (HasFatalFailure()) return;
  std::set<Place> pellets;
  ASSERT_TRUE(XSession::wait_until([&] { return !(pellets = pellets_in(indices_of(x.screenshot_page()))).empty(); }, 1))
      << "no pellet in play";
  // The pellet nearest the head.
  Place target = *pellets.begin();
  auto distance = [](Place p) { return std::abs(p.first - 107) + std::abs(p.second - 50); };
  for (Place p : pellets)
    if (distance(p) < distance(target)) target = p;

  std::string keys;
  const int dx = target.first - 107, dy = target.second - 50;
  keys.append(static_cast<std::size_t>(std::abs(dy)), dy > 0 ? 'n' : 'y');
  keys.append(static_cast<std::size_t>(std::abs(dx)), dx > 0 ? 'j' : 'g');
  const double keys_at = seconds_since(program_start);
  x.type(keys, 20);

  std::string food;
  const bool eaten = XSession::wait_until(
      [&] {
        last = x.screenshot_page();
        const PageBytes now = indices_of(last);
        food = row_text(now, 2, 15, 120);
        return now[target.second * 320 + target.first] == 4 && food.rfind("||SNAKE HEALTH| FOOD: 650 ", 0) != 0;
      },
      5);
  ASSERT_TRUE(eaten) << "the head at (" << target.first << ", " << target.second << ") after \"" << keys
                     << "\"; row 2 reads \"" << food << "\"; kept as " << keep_image(last, "field-steered");
  const double eaten_at = seconds_since(program_start);
  keep_image(last, "field-eaten");
  // The gulp played out, in the capture: it began before the meal was seen,
  // and the capture, begun after the program's start, runs behind the clock.
  EXPECT_TRUE(wait_for_capture(wav, eaten_at + gulp_seconds + 0.1, 10))
      << "the capture holds " << captured_seconds(wav) << " s, the meal was seen at " << eaten_at << " s";
  // Play goes on after the meal: the snake has moved on.
  EXPECT_TRUE(XSession::wait_until([&] { return static_cast<bool>(compare_images(x.screenshot_page(), last)); }, 2))
      << "the screen stood still after the pellet was eaten";
  const std::optional<long long> read = bytes_read_by(x.program_pid());
  ASSERT_TRUE(read.has_value());
  // The sound files and libraries come to a few megabytes.
  EXPECT_LT(*read, 1ll << 30) << "bytes read by the program";
  close_and_expect_exit_zero();

  WavAudio audio;
  std::string why;
  ASSERT_TRUE(read_wav(wav, audio, why)) << why;
  ASSERT_EQ(audio.rate, 44100);
  // Measured here: the music alone matches the gulp to about 0.1, a gulp
  // over the music to 0.65 to 0.75.
  constexpr int factor = 8;
  constexpr double threshold = 0.35;
  // The capture starts when the program opens its device, just after its
  // start, so capture times run a little behind the test's.
  const double keys_in_capture = keys_at - 1.0;
  const Matches gulps =
      matches(reduced(audio.channels[0], factor), reduced(gulp_sound, factor), 44100 / factor, threshold, keys_in_capture);
  std::printf("steered %zu keys to the pellet at (%d, %d) from %.2f s; row 2 reads \"%s\"; gulps heard at",
              keys.size(), target.first, target.second, keys_at, food.c_str());
  for (double t : gulps.times) std::printf(" %.2f s", t);
  std::printf(" of %.2f s captured; best match %.2f before the keys, %.2f after; %.1f MB read\n", audio.seconds(),
              gulps.best_before, gulps.best_after, *read / 1e6);
  EXPECT_LT(gulps.best_before, threshold) << "a gulp before the keys";
  if (gulp_file_present)
    EXPECT_GT(gulps.best_after, threshold) << "no gulp after the keys";
  else
    EXPECT_LT(gulps.best_after, threshold) << "a gulp with no file to play it from";
}

TEST_F(Field, SteeringTheHeadOntoAPelletEatsItWithAGulp) { steer_onto_a_pellet(GulpFile::the_game_s); }

// A "gulp.ogg" that cannot be played is no sound, and nothing else: it is not
// waited on, not read whole, and the close still ends the program at once.
class FieldWithoutAGulp : public Field, public ::testing::WithParamInterface<GulpFile> {};

TEST_P(FieldWithoutAGulp, APelletIsEatenSilentlyAndPlayGoesOn) { steer_onto_a_pellet(GetParam()); }

std::string name_of(GulpFile gulp) {
  switch (gulp) {
    case GulpFile::the_game_s: return "TheGames";
    case GulpFile::missing: return "Missing";
    case GulpFile::fifo: return "Fifo";
    case GulpFile::sparse_8_gib: return "Sparse8GiB";
  }
  return "?";
}
void PrintTo(GulpFile gulp, std::ostream* out) { *out << name_of(gulp); }

INSTANTIATE_TEST_SUITE_P(GulpFiles, FieldWithoutAGulp,
                         ::testing::Values(GulpFile::missing, GulpFile::fifo, GulpFile::sparse_8_gib),
                         [](const ::testing::TestParamInfo<GulpFile>& info) { return name_of(info.param); });

}  // namespace
