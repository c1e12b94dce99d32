/*
 * Parses a 16-bit PCM WAV from its RIFF chunks and measures the samples. read_layout walks the
 * chunks to find the format and where the samples start. read_wav uses it to load every sample as
 * floats, one array per channel. captured_seconds reads only the first 4096 bytes plus the file
 * size, so it can follow a capture while it is still being written. The measuring functions take
 * one channel and its rate and turn times in seconds into sample indices.
 */
#include "tests/support/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/xsession.h"

namespace {

std::uint32_t le32(const unsigned char* p) {
  // The top byte is cast before its shift by 24, because an int-promoted byte above 127 shifted
  // into the sign bit would overflow int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::size_t clamp_index(double seconds, int rate, std::size_t size) {
  if (seconds <= 0) return 0;
  // Truncates toward zero and keeps the index within 0..size; 0.25 s at 48000 Hz is 12000, or size
  // if the channel is shorter.
  return std::min(size, static_cast<std::size_t>(seconds * rate));
}

// Where a 16-bit PCM WAV's samples lie in its first bytes, and their format.
struct WavLayout {
  int channels = 0;
  int rate = 0;
  std::size_t data_at = 0;  // the first sample's byte
  std::size_t data_size = 0;  // as the header says: 0 or larger than the file while the writer runs
};

bool read_layout(const std::vector<unsigned char>& bytes, WavLayout& out, std::string& why) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    why = "not a RIFF/WAVE file";
    return false;
  }
  int bits = 0;
  std::size_t at = 12;
  // Stops once fewer than 8 bytes remain for a chunk header. The `at <= size` test keeps the
  // unsigned subtraction from wrapping after a chunk's stated size has carried `at` past the end.
  while (at <= bytes.size() && bytes.size() - at >= 8) {
    const unsigned char* chunk = bytes.data() + at;
    const std::size_t size = le32(chunk + 4);
    const std::size_t body = at + 8;
    // A fmt chunk whose 16-byte body is cut off in the bytes held is not parsed; it is stepped
    // over like an unknown chunk.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && bytes.size() - body >= 16) {
      // Plain PCM, or the extensible form (which OpenAL writes) with a PCM subformat.
      const std::uint16_t format = le16(chunk + 8);
      // In the extensible form the subformat GUID starts 24 bytes into the body, and its first two
      // bytes are the plain format code, 1 for PCM.
      const bool pcm = format == 1 || (format == 0xFFFE && size >= 40 && bytes.size() - body >= 40 &&
                                       le16(chunk + 8 + 24) == 1);
      if (!pcm) {
        why = "not PCM";
        return false;
      }
      out.channels = le16(chunk + 10);
      out.rate = static_cast<int>(le32(chunk + 12));
      bits = le16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The format must come before the data chunk; a fmt chunk with bits other than 16 is
      // rejected here rather than where it was read.
      if (out.channels == 0 || bits != 16) {
        why = "no 16-bit format before the data";
        return false;
      }
      out.data_at = body;
      out.data_size = size;
      return true;
    }
    // RIFF pads odd-sized chunks to an even length, so a chunk of size 17 moves `at` on by 8 + 17
    // + 1 = 26 bytes.
    at = body + size + (size & 1);
  }
  why = "no data chunk";
  return false;
}

// The file's first `limit` bytes, or fewer if it is shorter.
std::vector<unsigned char> head_of(const std::string& path, std::size_t limit) {
  std::ifstream file(path, std::ios::binary);
  std::vector<unsigned char> bytes(limit);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
  // gcount gives the bytes actually read, so a short file yields a short vector and a missing one
  // an empty vector, which read_layout rejects.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

}  // namespace

double WavAudio::seconds() const {
  // Uses the first channel's length; 96000 frames at 48000 Hz give 2.0 s.
  return channels.empty() || rate == 0 ? 0.0 : static_cast<double>(channels[0].size()) / rate;
}

bool read_wav(const std::string& path, WavAudio& out, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = "cannot open " + path;
    return false;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
  WavLayout layout;
  if (!read_layout(bytes, layout, why)) return false;
  std::size_t size = layout.data_size;
  // When the header's size fits in the file it is kept, so chunks after a finished data chunk are
  // not read as samples.
  if (size == 0 || size > bytes.size() - layout.data_at) size = bytes.size() - layout.data_at;
  const std::size_t channel_count = static_cast<std::size_t>(layout.channels);
  // Truncates: a trailing half frame is dropped, so 1001 stereo bytes give 250 frames of 4 bytes
  // each.
  const std::size_t frames = size / (2 * channel_count);
  out.rate = layout.rate;
  out.channels.assign(channel_count, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < channel_count; ++c) {
      const auto v = static_cast<std::int16_t>(le16(bytes.data() + layout.data_at + 2 * (i * channel_count + c)));
      // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
      out.channels[c][i] = static_cast<float>(v) / 32768.0f;
    }
  return true;
}

double captured_seconds(const std::string& path) {
  WavLayout layout;
  std::string why;
  // The header lies in the first bytes; the samples written so far are the rest of the file.
  if (!read_layout(head_of(path, 4096), layout, why) || layout.rate <= 0) return 0;
  std::error_code e;
  const auto size = std::filesystem::file_size(path, e);
  if (e || size < layout.data_at) return 0;
  std::size_t bytes = size - layout.data_at;
  // A finished file may have more chunks after its samples.
  if (layout.data_size != 0 && layout.data_size < bytes) bytes = layout.data_size;
  // Example: 192000 bytes of stereo at 48000 Hz are 192000 / 4 = 48000 frames, which is 1.0 s.
  return static_cast<double>(bytes / (2 * static_cast<std::size_t>(layout.channels))) / layout.rate;
}

bool wait_for_capture(const std::string& path, double seconds, double timeout_s) {
  // Each poll re-reads the header and the file size, at wait_until's default interval.
  return XSession::wait_until([&] { return captured_seconds(path) >= seconds; }, timeout_s);
}

std::vector<Span> sounding_spans(const std::vector<float>& channel, int rate, double threshold,
                                 double bridge) {
  // The window is rate/200 samples, 240 at 48000 Hz. It is at least 1 so that a tiny rate cannot
  // make an empty window. Windows do not overlap, and a partial window at the end is ignored.
  const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(rate) / 200);
  std::vector<Span> spans;
  for (std::size_t start = 0; start + window <= channel.size(); start += window) {
    double power = 0;
    for (std::size_t i = start; i < start + window; ++i) power += double{channel[i]} * channel[i];
    if (std::sqrt(power / window) <= threshold) continue;
    const double from = static_cast<double>(start) / rate;
    const double to = static_cast<double>(start + window) / rate;
    // A loud window that starts within `bridge` of the last span's end extends that span. The 1e-9
    // absorbs rounding, so a gap of exactly four 5 ms windows still joins with the default 0.02.
    if (!spans.empty() && from - spans.back().end <= bridge + 1e-9)
      spans.back().end = to;
    else
      spans.push_back({from, to});
  }
  return spans;
}

double rms_level(const std::vector<float>& channel, int rate, Span span) {
  const std::size_t from = clamp_index(span.start, rate, channel.size());
  const std::size_t to = clamp_index(span.end, rate, channel.size());
  // An empty or reversed span, including one lying wholly past the end, gives 0 instead of
  // dividing by zero.
  if (to <= from) return 0;
  double power = 0;
  for (std::size_t i = from; i < to; ++i) power += double{channel[i]} * channel[i];
  return std::sqrt(power / static_cast<double>(to - from));
}

double tone_frequency(const std::vector<float>& channel, int rate, Span span) {
  const std::size_t from = clamp_index(span.start, rate, channel.size());
  const std::size_t to = clamp_index(span.end, rate, channel.size());
  // Between the first and the last rising crossing lie whole cycles; the
  // crossing points are placed between samples for a finer measure.
  double first = -1, last = -1;
  // Starting at -1 counts the intervals between crossings rather than the crossings: 5 crossings
  // span 4 cycles.
  int cycles = -1;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (channel[i - 1] < 0 && channel[i] >= 0) {
      // Linear interpolation between the two samples: -0.2 followed by 0.6 places the crossing a
      // quarter of the way, at i-1 + 0.25.
      const double t = static_cast<double>(i - 1) + channel[i - 1] / (channel[i - 1] - channel[i]);
      if (first < 0) first = t;
      last = t;
      ++cycles;
    }
  }
  if (cycles < 1) return 0;
  // Positions are in samples, so the rate converts them to seconds; 4 cycles over 400 samples at
  // 48000 Hz give 480 Hz.
  return cycles * static_cast<double>(rate) / (last - first);
}

double likeness(const std::vector<float>& heard, int rate, double start, const std::vector<std::int16_t>& played,
                double seconds) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  double best = 0;
  // Tries every lag within rate/50 samples, that is 20 ms each way, which is ±960 at 48000 Hz.
  for (int lag = -rate / 50; lag <= rate / 50; ++lag) {
    const long from = std::lround(start * rate) + lag;
    // Lags that would put the window outside `heard` are skipped. If `played` is shorter than n,
    // every lag is skipped and the result is 0.
    if (from < 0 || static_cast<std::size_t>(from) + n > heard.size() || n > played.size()) continue;
    double hp = 0, hh = 0, pp = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double h = heard[from + i], p = played[i];
      hp += h * p, hh += h * h, pp += p * p;
    }
    // The normalisation removes scale, so raw int16 values can be compared with -1..1 floats. A
    // silent window is skipped, and since best starts at 0, inverted audio scores 0 rather than a
    // negative value.
    if (hh > 0 && pp > 0) best = std::max(best, hp / std::sqrt(hh * pp));
  }
  return best;
}
