// Reading a captured WAV file (OpenAL Soft's wave writer) and measuring what
// was heard: where sound is, its level and its pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavAudio {
  int rate = 0;
  // One array per channel, samples scaled to -1..1.
  std::vector<std::vector<float>> channels;
  double seconds() const;
};

// Reads a 16-bit PCM WAV. A data chunk whose size was never filled in (the
// writer still running, or killed) is read to the end of the file. False,
// with the reason in `why`, when it is not such a file.
bool read_wav(const std::string& path, WavAudio& out, std::string& why);

// How many seconds of sound a WAV file holds so far, also while it is being
// written; 0 while it has no header yet.
double captured_seconds(const std::string& path);
// Waits until a WAV file being written holds `seconds` of sound. A capture
// runs behind the clock on a busy machine, so a test that needs a sound in
// it waits for the capture to reach past it rather than for the time to
// pass. False if it held less after `timeout_s`.
bool wait_for_capture(const std::string& path, double seconds, double timeout_s);

// A stretch of time, in seconds from the start of the capture.
struct Span {
  double start, end;
  double length() const { return end - start; }
};

// The stretches where the channel's level, measured over 5 ms windows, is
// above `threshold` (RMS, full scale 1); quieter gaps shorter than `bridge`
// seconds are counted as sound.
std::vector<Span> sounding_spans(const std::vector<float>& channel, int rate, double threshold,
                                 double bridge = 0.02);

// RMS level of the channel between two times.
double rms_level(const std::vector<float>& channel, int rate, Span span);

// The frequency of a steady tone between two times, from its rising zero crossings.
double tone_frequency(const std::vector<float>& channel, int rate, Span span);

// How well `heard` from `start` matches `played` from its beginning over
// `seconds`: the best normalised correlation within 20 ms of `start`.
double likeness(const std::vector<float>& heard, int rate, double start, const std::vector<std::int16_t>& played,
                double seconds);
