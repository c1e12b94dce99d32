// What the real program sounds like, from OpenAL Soft's wave writer: the
// level music begins when the level title ends, and is the music file, left
// channel on the left and right on the right.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sound_decode.h"
#include "tests/e2e/play_page.h"
#include "tests/support/page_text.h"
#include "tests/support/wav_file.h"
#include "tests/support/xsession.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A black page with white text rows.
Image text_page(std::initializer_list<std::pair<int, const char*>> rows) {
  PageBytes p;
  p.fill(0);
  for (const auto& [row, text] : rows) paint_text(p, row, 1, text, 15, 0);
  return page_image(std::vector<std::uint8_t>(p.begin(), p.end()));
}

bool wait_for_page(XSession& x, const Image& want, double timeout_s) {
  return XSession::wait_until([&] { return !compare_images(x.screenshot_page(), want); }, timeout_s, 0.02);
}

TEST(SoundHeard, LevelMusicBeginsWhenTheLevelTitleEnds) {
  XSession x;
  ProgramOptions options;
  options.wave_file = x.work_dir() + "/heard.wav";
  const auto started = Clock::now();
  const unsigned long window = play_page::start(x, options);
  ASSERT_NE(window, 0u) << x.program_output();
  const Image title = text_page(
      {{1, "TRUMBLEWICK"}, {2, "DON'T GET SNAKE HEALTH OVER 2000!!"}, {6, "PRESS ANY KEY TO START GAME"}});
  ASSERT_TRUE(wait_for_page(x, title, 20)) << "no title";
  x.key("q");
  ASSERT_TRUE(wait_for_page(x, text_page({{9, "LEVEL 1"}}), 5)) << "no level title";
  std::this_thread::sleep_for(std::chrono::seconds(2));  // two seconds of the level title's silence
  const double title_key = seconds_since(started);
  x.key("q");  // ends the level title: the music starts now
  // Three seconds of it, by the capture's own count: the capture began after
  // `started` and runs behind the clock on a busy machine.
  EXPECT_TRUE(wait_for_capture(options.wave_file, title_key + 3, 10))
      << "the capture holds " << captured_seconds(options.wave_file) << " s, wanted " << title_key + 3 << " s";
  x.close_window(window);
  const auto code = x.wait_exit(10);
  const double ended = seconds_since(started);
  ASSERT_TRUE(code.has_value()) << "still running 10 s after the close message";
  ASSERT_EQ(*code, 0) << x.program_output();

  WavAudio heard;
  std::string why;
  ASSERT_TRUE(read_wav(options.wave_file, heard, why)) << why;
  ASSERT_EQ(heard.channels.size(), 2u);
  const std::vector<Span> spans = sounding_spans(heard.channels[0], heard.rate, 0.01, 0.3);
  ASSERT_FALSE(spans.empty()) << "nothing heard";
  const double music = spans.front().start;
  // The capture starts when the program opened its device, a little after
  // `started`; `ended` less the capture's length is a bound on that delay.
  const double opened_by = ended - heard.seconds();
  std::printf("device opened within %.2f s of the start; music at %.2f s of the capture, key at %.2f s\n",
              opened_by, music, title_key);
  EXPECT_GE(music + opened_by, title_key - 0.1) << "music before the level title ended";
  EXPECT_LE(music, title_key + 0.5) << "music late after the level title ended";
  EXPECT_GT(spans.front().end, heard.seconds() - 0.5) << "the music stopped before the close";

  // And it is the music: each side of the capture is that side of the file.
  std::ifstream file(std::string(TW_SOURCE_DIR) + "/assets/trumblewick.ogg", std::ios::binary);
  const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
  DecodedSound tune;
  ASSERT_TRUE(decode_sound_image(image.data(), image.size(), tune));
  EXPECT_GT(likeness(heard.channels[0], heard.rate, music, tune.samples[0], 2.0), 0.95);
  EXPECT_GT(likeness(heard.channels[1], heard.rate, music, tune.samples[1], 2.0), 0.95);
}

}  // namespace
