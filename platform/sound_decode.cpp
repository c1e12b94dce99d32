#include "platform/sound_decode.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/vorbis_library.h"
#define STB_VORBIS_HEADER_ONLY 1
#include <stb_vorbis.h>

namespace {

// More than one Vorbis packet can give: a block holds at most 8192 samples
// per channel, and a packet returns at most half of one.
constexpr int frame_chunk = 8192;

bool starts_with(const unsigned char* data, std::size_t size, const char* text) {
  const std::size_t n = std::strlen(text);
  return size >= n && std::memcmp(data, text, n) == 0;
}

std::uint32_t read_le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t read_le64(const unsigned char* p) {
  return read_le32(p) | static_cast<std::uint64_t>(read_le32(p + 4)) << 32;
}

// The stream's second packet, put together from its segments: the Vorbis
// comment header, which the decoder reads right after the first page.
std::vector<unsigned char> second_packet(const unsigned char* data, std::size_t length) {
  std::vector<unsigned char> packet;
  int packets_ended = 0;
  std::size_t at = 0;
  while (at < length) {  // the pages are known to fit
    const unsigned char* page = data + at;
    const std::size_t segments = page[26];
    const unsigned char* body = page + 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) {
      const unsigned lace = page[27 + i];
      if (packets_ended == 1) packet.insert(packet.end(), body, body + lace);
      body += lace;
      if (lace < 255 && ++packets_ended == 2) return packet;
    }
    at = static_cast<std::size_t>(body - data);
  }
  return {};
}

// stb_vorbis takes the lengths in the comment header as they stand and
// allocates and writes that much, so a few bytes can make it ask for
// gigabytes or write outside what it got. Every length must lie within the
// packet itself.
bool comment_lengths_fit(const std::vector<unsigned char>& packet) {
  std::size_t at = 7;  // the packet type and "vorbis"
  auto length_fits = [&](std::size_t unit) {
    if (packet.size() < at || packet.size() - at < 4) return false;
    const std::uint32_t n = read_le32(packet.data() + at);
    at += 4;
    if (n > (packet.size() - at) / unit) return false;
    return true;
  };
  if (!length_fits(1)) return false;  // the vendor string
  at += read_le32(packet.data() + at - 4);
  if (!length_fits(4)) return false;  // the number of comments, 4 bytes each at least
  const std::uint32_t comments = read_le32(packet.data() + at - 4);
  for (std::uint32_t i = 0; i < comments; ++i) {
    if (!length_fits(1)) return false;
    at += read_le32(packet.data() + at - 4);
  }
  return true;
}

using VorbisPtr = std::unique_ptr<stb_vorbis, decltype(&stb_vorbis_close)>;

// Decodes the whole stream into interleaved samples at the file's own rate.
bool decode_vorbis(const unsigned char* data, std::size_t size, int& channels, unsigned& rate,
                   std::vector<std::int16_t>& interleaved) {
  const OggStream stream = find_complete_ogg_stream(data, size);
  if (stream.length == 0 || stream.length > static_cast<std::size_t>(INT_MAX)) return false;
  if (!comment_lengths_fit(second_packet(data, stream.length))) return false;
  const VorbisMemoryScope memory;  // outlives the decoder
  int error = 0;
  VorbisPtr vorbis(stb_vorbis_open_memory(data, static_cast<int>(stream.length), &error, nullptr),
                   &stb_vorbis_close);
  if (!vorbis) return false;
  const stb_vorbis_info info = stb_vorbis_get_info(vorbis.get());
  if (info.channels < 1 || info.channels > 2) return false;
  if (info.sample_rate < min_file_rate || info.sample_rate > max_file_rate) return false;
  channels = info.channels;
  rate = info.sample_rate;
  // The cap in input frames that stays within the cap at the output rate.
  const std::uint64_t max_frames = max_sound_samples * rate / output_rate;
  // The length the stream declares is refused before anything is decoded,
  // and otherwise room is made for it at once; the decoded length is what
  // counts in the end.
  if (stream.final_granule != unknown_granule) {
    if (stream.final_granule > max_frames) return false;
    interleaved.reserve((stream.final_granule + frame_chunk) * channels);
  }
  std::vector<std::int16_t> frame(static_cast<std::size_t>(frame_chunk) * channels);
  for (;;) {
    const int frames = stb_vorbis_get_frame_short_interleaved(vorbis.get(), channels, frame.data(),
                                                              frame_chunk * channels);
    if (frames <= 0) break;
    interleaved.insert(interleaved.end(), frame.begin(), frame.begin() + frames * channels);
    if (interleaved.size() / channels > max_frames) return false;
  }
  // The decoder stops at the first bad packet as it does at the end; only
  // its error word tells the two apart.
  return stb_vorbis_get_error(vorbis.get()) == VORBIS__no_error;
}

using ResamplerPtr = std::unique_ptr<SpeexResamplerState, decltype(&speex_resampler_destroy)>;

}  // namespace

OggStream find_complete_ogg_stream(const unsigned char* data, std::size_t size) {
  constexpr std::size_t header = 27;
  constexpr unsigned end_of_stream = 0x04;
  std::size_t at = 0;
  std::uint32_t serial = 0;
  while (size - at >= header) {
    const unsigned char* page = data + at;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return {};
    const std::uint32_t page_serial = read_le32(page + 14);
    if (at == 0) serial = page_serial;
    const std::size_t segments = page[26];
    if (size - at - header < segments) return {};
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[header + i];
    const std::size_t page_size = header + segments + body;
    if (size - at < page_size) return {};
    at += page_size;
    if ((page[5] & end_of_stream) && page_serial == serial) return {at, read_le64(page + 6)};
  }
  return {};
}

bool resample_to_output_rate(const std::vector<std::int16_t>& in, int channels, unsigned rate,
                             std::vector<std::int16_t>& out) {
  if (channels < 1 || rate == 0) return false;
  const std::uint64_t in_frames = in.size() / channels;
  const std::uint64_t out_frames = (in_frames * output_rate + rate / 2) / rate;
  if (rate == output_rate) {
    out = in;
    return true;
  }
  int error = RESAMPLER_ERR_SUCCESS;
  ResamplerPtr resampler(speex_resampler_init(channels, rate, output_rate, 0, &error),
                         &speex_resampler_destroy);
  if (!resampler || error != RESAMPLER_ERR_SUCCESS) return false;
  // The filter delays its output by half its length; skipping those leading
  // zeros and feeding zeros at the end keeps the sound where it was.
  if (speex_resampler_skip_zeros(resampler.get()) != RESAMPLER_ERR_SUCCESS) return false;
  const int latency = speex_resampler_get_input_latency(resampler.get());
  if (latency <= 0) return false;
  out.assign(out_frames * channels, 0);
  constexpr std::uint64_t chunk = 1 << 16;
  std::uint64_t in_done = 0, out_done = 0;
  while (out_done < out_frames) {
    const bool input_left = in_done < in_frames;
    spx_uint32_t in_len = input_left ? static_cast<spx_uint32_t>(std::min(in_frames - in_done, chunk))
                                     : static_cast<spx_uint32_t>(latency);
    spx_uint32_t out_len = static_cast<spx_uint32_t>(std::min(out_frames - out_done, chunk));
    const spx_int16_t* source = input_left ? in.data() + in_done * channels : nullptr;
    if (speex_resampler_process_interleaved_int(resampler.get(), source, &in_len,
                                                out.data() + out_done * channels,
                                                &out_len) != RESAMPLER_ERR_SUCCESS)
      return false;
    if (in_len == 0 && out_len == 0) return false;  // it would never finish
    if (input_left) in_done += in_len;
    out_done += out_len;
  }
  return true;
}

bool decode_sound_image(const unsigned char* data, std::size_t size, DecodedSound& out) {
  out = DecodedSound{};
  // We read Ogg Vorbis only: a RIFF/WAVE or an MP3 file gives no sound.
  if (!starts_with(data, size, "Ogg")) return false;
  int channels = 0;
  unsigned rate = 0;
  std::vector<std::int16_t> decoded;
  if (!decode_vorbis(data, size, channels, rate, decoded)) return false;
  std::vector<std::int16_t> resampled;
  if (rate == output_rate)
    resampled = std::move(decoded);
  else if (!resample_to_output_rate(decoded, channels, rate, resampled))
    return false;
  decoded = {};
  if (channels == 1) {
    out.samples[0] = std::move(resampled);
  } else {
    const std::size_t frames = resampled.size() / 2;
    out.samples[0].resize(frames);
    out.samples[1].resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      out.samples[0][i] = resampled[2 * i];
      out.samples[1][i] = resampled[2 * i + 1];
    }
  }
  out.channels = channels;
  return true;
}
