// Turning the bytes of a sound file into what the sound table holds: one or
// two channels of signed 16-bit samples at the output rate. Pure computation
// on memory, so that the fuzzing target can drive it without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr unsigned output_rate = 44100;

// The longest sound the runtime will hold, in samples per channel at the
// output rate: ten minutes. Anything longer is refused before it is decoded
// whole, so a small hostile file cannot make the decoder fill all memory.
inline constexpr std::uint64_t max_sound_samples = 10ull * 60 * output_rate;

// The sample rates a file may declare. Outside them the file is refused.
inline constexpr unsigned min_file_rate = 8000;
inline constexpr unsigned max_file_rate = 192000;

// The largest file the runtime reads: the longest sound at the highest rate
// in stereo as plain 16-bit samples, which a Vorbis stream of that sound
// stays far below. A larger file is refused before a byte of it is read.
inline constexpr std::uint64_t max_sound_file_bytes =
    max_sound_samples * max_file_rate / output_rate * 2 * sizeof(std::int16_t);

struct DecodedSound {
  int channels = 0;  // 1 or 2
  // channel 0 is the only or the left channel, channel 1 the right
  std::vector<std::int16_t> samples[2];
};

// Decodes a whole file image. False, with `out` left empty, on anything that
// is not a complete Ogg Vorbis stream of one or two channels at a sane rate.
// Throws std::bad_alloc when memory runs out.
bool decode_sound_image(const unsigned char* data, std::size_t size, DecodedSound& out);

// The Ogg stream at the start of a file image: its pages must follow one
// another without a gap up to the page that ends the stream.
struct OggStream {
  std::size_t length = 0;  // bytes up to the end of the last page; 0 when cut short or not Ogg
  // The last page's granule position: for Vorbis, the stream's length in
  // samples per channel; unknown_granule if the page gives none.
  std::uint64_t final_granule = 0;
};
inline constexpr std::uint64_t unknown_granule = ~std::uint64_t{0};
OggStream find_complete_ogg_stream(const unsigned char* data, std::size_t size);

// Brings interleaved samples at `rate` to the output rate with the Speex
// resampler at quality 0, keeping the sound's true length: `frames` input
// frames give round(frames * output_rate / rate) output frames.
bool resample_to_output_rate(const std::vector<std::int16_t>& in, int channels, unsigned rate,
                             std::vector<std::int16_t>& out);
