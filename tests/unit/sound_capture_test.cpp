// What is heard: scripts of sound operations played by the probe program into
// OpenAL Soft's wave writer, and the captured WAV measured. Each capture is a
// process of its own, since OpenAL reads its configuration once per process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/wav_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path fixtures = fs::path(TW_SOURCE_DIR) / "tests/fixtures/sound";

// A folder of the test's own, with copies of the sound files the script names.
class Capture {
 public:
  Capture() {
    std::string pattern = (fs::temp_directory_path() / "sound_capture.XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~Capture() { fs::remove_all(dir_); }
  Capture(const Capture&) = delete;

  void add(const std::string& fixture, const std::string& as = "") {
    fs::copy_file(fixtures / fixture, dir_ / (as.empty() ? fixture : as));
  }

  // Runs the probe with the output chosen by `config`; returns its exit code.
  int run(const std::vector<std::string>& script, const std::string& config) {
    const fs::path conf = dir_ / "alsoft.conf";
    std::ofstream(conf) << config;
    std::vector<std::string> env_strings = {"ALSOFT_CONF=" + conf.string()};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("ALSOFT_CONF=", 0) != 0) env_strings.push_back(*e);
    std::vector<std::string> args = {TW_SOUND_PROBE, dir_.string()};
    args.insert(args.end(), script.begin(), script.end());
    auto pointers = [](std::vector<std::string>& v) {
      std::vector<char*> p;
      for (std::string& s : v) p.push_back(s.data());
      p.push_back(nullptr);
      return p;
    };
    std::vector<char*> argv = pointers(args), envp = pointers(env_strings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = (dir_ / "stdout.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    std::ifstream printed(out);
    std::stringstream text;
    text << printed.rdbuf();
    printed_ = text.str();
    return WEXITSTATUS(status);
  }

  // Runs the script into a WAV and reads it back.
  void capture(const std::vector<std::string>& script, WavAudio& audio) {
    const std::string wav = (dir_ / "out.wav").string();
    ASSERT_EQ(run(script,
                  "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                  "sample-type = int16\nperiod_size = 256\nhrtf = false\n"
                  "[wave]\nfile = " + wav + "\n"),
              0)
        << printed_;
    std::string why;
    ASSERT_TRUE(read_wav(wav, audio, why)) << why;
    ASSERT_EQ(audio.rate, 44100);
    ASSERT_EQ(audio.channels.size(), 2u);
  }

  const std::string& printed() const { return printed_; }

  // The time in seconds between two marks of the script, on the output's
  // clock: where in the capture the operations after them land.
  double between(const std::string& from, const std::string& to) const {
    return (mark(to) - mark(from)) / 1000.0;
  }

 private:
  double mark(const std::string& label) const {
    const std::string key = "mark " + label + " ";
    const std::size_t at = printed_.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0 : std::strtod(printed_.c_str() + at + key.size(), nullptr);
  }

  fs::path dir_;
  std::string printed_;
};

// Sound counts from -34 dB; the test tones play at about -10 dB.
constexpr double heard = 0.02;

// The one stretch of sound in a channel.
Span only_span(const WavAudio& audio, int channel) {
  const std::vector<Span> spans = sounding_spans(audio.channels[channel], audio.rate, heard);
  EXPECT_EQ(spans.size(), 1u) << "channel " << channel;
  return spans.empty() ? Span{0, 0} : spans.front();
}

Span inner(Span s, double margin) { return {s.start + margin, s.end - margin}; }

TEST(SoundCapture, FilesPlayAtTheirTruePitchAndLength) {
  const struct {
    const char* file;
    double seconds, hz;
  } cases[] = {
      {"tone_mono_22050.ogg", 0.8, 1000},
      {"tone_stereo_48000.ogg", 0.6, 1500},
      {"tone_mono_44100.ogg", 0.6, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Capture capture;
    capture.add(c.file);
    WavAudio audio;
    capture.capture({"open", c.file, "play", "1", "wait", "1100"}, audio);
    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE("channel " + std::to_string(channel));
      const Span span = only_span(audio, channel);
      EXPECT_NEAR(span.length(), c.seconds, 0.015);
      EXPECT_NEAR(tone_frequency(audio.channels[channel], audio.rate, inner(span, 0.02)), c.hz,
                  c.hz * 0.003);
    }
    // From the centre: both sides equally loud.
    const Span span = inner(only_span(audio, 0), 0.05);
    EXPECT_NEAR(rms_level(audio.channels[0], audio.rate, span) /
                    rms_level(audio.channels[1], audio.rate, span),
                1.0, 0.02);
  }
}

TEST(SoundCapture, StereoChannelsAreHeardOnTheirOwnSide) {
  // The file has half a second on the left only, then half a second on the
  // right only.
  Capture capture;
  capture.add("sides_stereo_44100.ogg");
  WavAudio audio;
  capture.capture({"open", "sides_stereo_44100.ogg", "play", "1", "wait", "1300"}, audio);
  const Span left = only_span(audio, 0), right = only_span(audio, 1);
  EXPECT_NEAR(left.length(), 0.5, 0.015);
  EXPECT_NEAR(right.length(), 0.5, 0.015);
  EXPECT_NEAR(right.start - left.start, 0.5, 0.006);  // the channels start together
  const double left_level = rms_level(audio.channels[0], audio.rate, inner(left, 0.05));
  const double right_level = rms_level(audio.channels[1], audio.rate, inner(right, 0.05));
  EXPECT_NEAR(left_level / right_level, 1.0, 0.02);  // both at full volume
  EXPECT_LT(rms_level(audio.channels[1], audio.rate, inner(left, 0.05)), left_level * 0.01);
  EXPECT_LT(rms_level(audio.channels[0], audio.rate, inner(right, 0.05)), right_level * 0.01);
}

TEST(SoundCapture, PlayingTimelines) {
  // One stretch of sound, then silence to the end. The stretch runs from
  // where operation a lands to where operation b lands, then `tail` seconds
  // more. Marks on the output's clock just before and after each of the two
  // bound where they landed, however late the mixer or the script ran.
  const struct {
    const char* what;
    const char* file;
    std::vector<std::string> script;
    double tail;
  } cases[] = {
      {"a second play restarts the sound", "tone_mono_44100.ogg",
       {"mark", "a0", "play", "1", "mark", "a1", "wait", "300", "mark", "b0", "play", "1", "mark", "b1",
        "wait", "1000"},
       0.6},
      {"a play after a loop plays once", "tone_short_44100.ogg",
       {"mark", "a0", "loop", "1", "mark", "a1", "wait", "800", "mark", "b0", "play", "1", "mark", "b1",
        "wait", "800"},
       0.3},
      {"a loop goes on past the sound's end until stopped", "tone_short_44100.ogg",
       {"mark", "a0", "loop", "1", "mark", "a1", "wait", "700", "mark", "b0", "stop", "1", "mark", "b1",
        "wait", "500"},
       0},
      {"stop ends the sound", "tone_mono_44100.ogg",
       {"mark", "a0", "play", "1", "mark", "a1", "wait", "250", "mark", "b0", "stop", "1", "mark", "b1",
        "wait", "600"},
       0},
      {"a sound closed while playing is heard to its end", "tone_mono_44100.ogg",
       {"mark", "a0", "mark", "a1", "mark", "b0", "mark", "b1", "play", "1", "wait", "100", "close", "1",
        "wait", "900"},
       0.6},
  };
  // One mixing period, and the 5 ms windows in which sound is found.
  constexpr double slack = 256.0 / 44100 + 0.005;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Capture capture;
    capture.add(c.file);
    std::vector<std::string> script = {"open", c.file};
    script.insert(script.end(), c.script.begin(), c.script.end());
    WavAudio audio;
    capture.capture(script, audio);
    const Span span = only_span(audio, 0);
    EXPECT_GE(span.length(), capture.between("a1", "b0") + c.tail - slack);
    EXPECT_LE(span.length(), capture.between("a0", "b1") + c.tail + slack);
    EXPECT_GT(audio.seconds() - span.end, 0.2);  // and then silence
  }
}

TEST(SoundCapture, AClosedHandleIsRefusedAndItsRowComesBackAfterTheEnd) {
  Capture capture;
  capture.add("tone_short_44100.ogg");
  WavAudio audio;
  capture.capture({"open", "tone_short_44100.ogg", "play", "1", "wait", "50", "close", "1",
                   "play", "1",  // refused: the sound must not restart
                   "wait", "500", "open", "tone_short_44100.ogg"},
                  audio);
  EXPECT_EQ(capture.printed(),
            "open tone_short_44100.ogg -> 1\n"
            "error 5\n"
            "open tone_short_44100.ogg -> 1\n");
  EXPECT_NEAR(only_span(audio, 0).length(), 0.3, 0.015);
}

TEST(SoundCapture, TwoCopiesOfTheGulpOverlap) {
  // The gulp here is two seconds of noise: where two copies overlap their
  // power adds up (noise against shifted noise does not cancel), while a
  // second copy that cut the first would leave the level as it was. The
  // second starts where the first has played for the stretch's length less
  // the two seconds.
  Capture capture;
  capture.add("noise_mono_8000.ogg", "gulp.ogg");
  WavAudio audio;
  capture.capture({"playfile", "gulp.ogg", "wait", "200", "playfile", "gulp.ogg", "wait", "2500"}, audio);
  const Span span = only_span(audio, 0);
  const double gap = span.length() - 2.0;
  ASSERT_GT(gap, 0.15);
  ASSERT_LT(gap, 1.5) << "the second open took too long to leave an overlap to measure";
  const std::vector<float>& left = audio.channels[0];
  const double alone = rms_level(left, audio.rate, {span.start + 0.03, span.start + gap - 0.03});
  const double both = rms_level(left, audio.rate, {span.start + gap + 0.03, span.start + 1.97});
  EXPECT_NEAR(both / alone, std::sqrt(2.0), 0.15);
}

TEST(SoundCapture, NoOutputDeviceEndsTheProgramWith111) {
  Capture capture;
  EXPECT_EQ(capture.run({"open", "x.ogg"}, "[general]\ndrivers = no-such-output\n"), 111);
  EXPECT_EQ(capture.printed(), "");
}

}  // namespace
