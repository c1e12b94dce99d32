// Decoding sound files into samples at the output rate: lengths, channels,
// resampling, and the files that must give nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/sound_decode.h"

namespace {

std::vector<unsigned char> fixture(const std::string& name) {
  std::ifstream file(std::string(TW_SOURCE_DIR) + "/tests/fixtures/sound/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), {}};
}

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double power = 0;
  for (std::size_t i = from; i < to; ++i) power += static_cast<double>(s[i]) * s[i];
  return std::sqrt(power / static_cast<double>(to - from)) / 32768.0;
}

struct FileCase {
  const char* file;
  int channels;
  std::size_t samples;  // per channel at 44,100 Hz: the file's length in time
};

TEST(SoundDecode, FilesKeepTheirLengthAtTheOutputRate) {
  const FileCase cases[] = {
      {"tone_mono_22050.ogg", 1, 35280},    // 0.8 s, doubled
      {"tone_stereo_48000.ogg", 2, 26460},  // 0.6 s, brought down
      {"tone_mono_44100.ogg", 1, 26460},    // 0.6 s, copied
      {"sides_stereo_44100.ogg", 2, 44100},
      {"noise_mono_8000.ogg", 1, 88200},   // 2 s, from a low rate
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<unsigned char> image = fixture(c.file);
    DecodedSound sound;
    ASSERT_TRUE(decode_sound_image(image.data(), image.size(), sound));
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.samples[0].size(), c.samples);
    EXPECT_EQ(sound.samples[1].size(), c.channels == 2 ? c.samples : 0);
  }
}

TEST(SoundDecode, StereoSplitsIntoLeftAndRight) {
  // Half a second on the left only, then half a second on the right only.
  const std::vector<unsigned char> image = fixture("sides_stereo_44100.ogg");
  DecodedSound sound;
  ASSERT_TRUE(decode_sound_image(image.data(), image.size(), sound));
  const std::vector<std::int16_t>& left = sound.samples[0];
  const std::vector<std::int16_t>& right = sound.samples[1];
  EXPECT_GT(rms(left, 2000, 20000), 0.3);
  EXPECT_LT(rms(right, 2000, 20000), 0.003);
  EXPECT_LT(rms(left, 24000, 42000), 0.003);
  EXPECT_GT(rms(right, 24000, 42000), 0.3);
}

// One second of a sine per channel, at `rate`.
std::vector<std::int16_t> sines(unsigned rate, const std::vector<double>& hz) {
  const std::size_t channels = hz.size();
  std::vector<std::int16_t> s(rate * channels);
  for (std::size_t i = 0; i < rate; ++i)
    for (std::size_t c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz[c] * i / rate)));
  return s;
}

TEST(SoundDecode, ResamplingKeepsLengthPitchAndTiming) {
  // The output must be the same sines at 44,100 Hz with no delay: compare it
  // with the ideal and allow the resampler's small filtering error only.
  const unsigned rates[] = {8000, 11025, 22050, 32000, 48000, 96000};
  const std::vector<std::vector<double>> tunings = {{440}, {440, 660}};
  for (unsigned rate : rates) {
    for (const std::vector<double>& hz : tunings) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", channels " + std::to_string(hz.size()));
      const int channels = static_cast<int>(hz.size());
      std::vector<std::int16_t> out;
      ASSERT_TRUE(resample_to_output_rate(sines(rate, hz), channels, rate, out));
      ASSERT_EQ(out.size(), output_rate * hz.size());
      double error = 0;
      const std::size_t from = 1000, to = output_rate - 1000;
      for (std::size_t i = from; i < to; ++i)
        for (int c = 0; c < channels; ++c) {
          const double ideal = 12000 * std::sin(2 * M_PI * hz[c] * i / output_rate);
          error += (out[i * channels + c] - ideal) * (out[i * channels + c] - ideal);
        }
      EXPECT_LT(std::sqrt(error / ((to - from) * channels)), 120.0);  // 1% of the amplitude
    }
  }
}

TEST(SoundDecode, LengthsRoundToTheNearestOutputSample) {
  struct Case {
    unsigned rate;
    std::size_t frames, expected;
  };
  const Case cases[] = {
      {22050, 1, 2}, {48000, 1, 1}, {48000, 1000, 919}, {11025, 3, 12}, {96000, 7, 3}, {32000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
    std::vector<std::int16_t> out;
    ASSERT_TRUE(resample_to_output_rate(std::vector<std::int16_t>(c.frames, 1000), 1, c.rate, out));
    EXPECT_EQ(out.size(), c.expected);
  }
}

TEST(SoundDecode, EqualRateIsCopiedUnchanged) {
  std::vector<std::int16_t> in = sines(output_rate, {440, 1000});
  in[7] = 32767;  // a filter would spread this
  std::vector<std::int16_t> out;
  ASSERT_TRUE(resample_to_output_rate(in, 2, output_rate, out));
  EXPECT_EQ(out, in);
}

// The start of the last page of an Ogg image.
std::size_t last_page_start(const std::vector<unsigned char>& image) {
  for (std::size_t at = image.size() - 4; at > 0; --at)
    if (std::memcmp(image.data() + at, "OggS", 4) == 0) return at;
  return 0;
}

TEST(SoundDecode, FilesThatGiveNoSound) {
  const std::vector<unsigned char> good = fixture("tone_mono_22050.ogg");
  auto cut = [&](std::size_t n) { return std::vector<unsigned char>(good.begin(), good.begin() + n); };
  std::vector<unsigned char> garbled_after_ogg = {'O', 'g', 'g'};
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) garbled_after_ogg.push_back(static_cast<unsigned char>(random()));
  std::vector<unsigned char> random_bytes(4000);
  for (unsigned char& b : random_bytes) b = static_cast<unsigned char>(random());
  std::vector<unsigned char> wave = {'R', 'I', 'F', 'F', 36, 8, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                     16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                                     'd', 'a', 't', 'a', 0, 8, 0, 0};
  wave.resize(wave.size() + 2048, 0x40);
  // Sound Ogg framing whose first packet is not a Vorbis header.
  std::vector<unsigned char> too_long = good;
  const std::uint64_t eleven_minutes = 11ull * 60 * 22050;
  for (int i = 0; i < 8; ++i)
    too_long[last_page_start(good) + 6 + i] = static_cast<unsigned char>(eleven_minutes >> (8 * i));
  std::vector<unsigned char> not_vorbis = good;
  std::memcpy(not_vorbis.data() + 28, "\x01xorbis", 7);

  const struct {
    const char* name;
    std::vector<unsigned char> image;
  } cases[] = {
      {"empty", {}},
      {"two bytes of the signature", {'O', 'g'}},
      {"Ogg and then random bytes", garbled_after_ogg},
      {"Ogg pages of something other than Vorbis", not_vorbis},
      {"cut inside the first page", cut(20)},
      {"cut inside the headers", cut(good.size() / 4)},
      {"cut in the middle", cut(good.size() / 2)},
      {"cut before the last page", cut(last_page_start(good))},
      {"cut one byte short", cut(good.size() - 1)},
      {"three channels", fixture("three_channels.ogg")},
      {"a stream that says it lasts eleven minutes", too_long},
      {"a RIFF/WAVE file", wave},
      {"random bytes", random_bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedSound sound;
    sound.channels = 9;  // must be reset
    EXPECT_FALSE(decode_sound_image(c.image.data(), c.image.size(), sound));
    EXPECT_EQ(sound.channels, 0);
    EXPECT_TRUE(sound.samples[0].empty());
  }
}

TEST(SoundDecode, StreamEndsWithItsLastPage) {
  const std::vector<unsigned char> good = fixture("tone_mono_44100.ogg");
  const OggStream stream = find_complete_ogg_stream(good.data(), good.size());
  EXPECT_EQ(stream.length, good.size());
  EXPECT_EQ(stream.final_granule, 26460u);
  // Bytes after the stream's last page are not part of it and do no harm.
  std::vector<unsigned char> padded = good;
  padded.insert(padded.end(), 100, 0xAA);
  EXPECT_EQ(find_complete_ogg_stream(padded.data(), padded.size()).length, good.size());
  DecodedSound sound;
  EXPECT_TRUE(decode_sound_image(padded.data(), padded.size(), sound));
  EXPECT_EQ(sound.samples[0].size(), 26460u);
}

// Inputs that the fuzzing target found breaking the decoder (a huge
// allocation asked for by a comment length, signed overflow in the sample
// conversion, blocks leaked on an error path). The sanitizer build shows
// whether they still do; here they must give either nothing or a sound
// within the limits.
TEST(SoundDecode, InputsThatOnceBrokeTheDecoder) {
  const std::filesystem::path dir = std::filesystem::path(TW_SOURCE_DIR) / "tests/fixtures/sound/fuzz";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<unsigned char> image{std::istreambuf_iterator<char>(file), {}};
    DecodedSound sound;
    if (decode_sound_image(image.data(), image.size(), sound)) {
      EXPECT_TRUE(sound.channels == 1 || sound.channels == 2);
      EXPECT_LE(sound.samples[0].size(), max_sound_samples);
      EXPECT_EQ(sound.samples[1].size(), sound.channels == 2 ? sound.samples[0].size() : 0);
    } else {
      EXPECT_EQ(sound.channels, 0);
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
