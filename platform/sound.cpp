#include "platform/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "platform/control.h"
#include "platform/runtime.h"
#include "platform/sound_decode.h"
#include "platform/sound_file.h"

static_assert(sizeof(ALuint) == sizeof(std::uint32_t));

namespace {

constexpr int first_block_rows = 16;

constexpr std::int32_t illegal_function_call = 5;
constexpr int no_device_exit_code = 111;
constexpr int no_context_exit_code = 222;

SoundTable& table() { return rt().sound; }

std::uint8_t play_state_of(ALint source_state) {
  switch (source_state) {
    case AL_PLAYING: return 1;
    case AL_PAUSED: return 2;
    default: return 0;  // AL_INITIAL, AL_STOPPED
  }
}

// A source whose state cannot be read counts as stopped, so that a sound
// never waits for an end that cannot come.
std::uint8_t read_play_state(ALuint source) {
  ALint state = AL_STOPPED;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return play_state_of(state);
}

bool has_voices(const SoundSlot& s) { return s.sources[0] != 0 || s.buffers[0] != 0; }

void release_voices(SoundSlot& s) {
  for (int c = 0; c < 2; ++c) {
    if (s.sources[c] != 0) alDeleteSources(1, &s.sources[c]);
    if (s.buffers[c] != 0) alDeleteBuffers(1, &s.buffers[c]);
    s.sources[c] = s.buffers[c] = 0;
  }
}

// All of a sound's voices or none: when OpenAL refuses a buffer or a source
// (it has a limit of sources), whatever was made goes again, so that the
// sound is silent and the next play tries afresh, and nothing is left behind.
bool make_voices(SoundSlot& s) {
  for (int c = 0; c < s.channels; ++c) {
    alGenBuffers(1, &s.buffers[c]);
    alGenSources(1, &s.sources[c]);
    if (s.buffers[c] == 0 || s.sources[c] == 0) {
      release_voices(s);
      return false;
    }
  }
  for (int c = 0; c < s.channels; ++c) {
    const std::vector<std::int16_t>& samples = s.samples[c];
    alBufferData(s.buffers[c], AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)),
                 static_cast<ALsizei>(output_rate));
    alSourcef(s.sources[c], AL_REFERENCE_DISTANCE, 0.01f);
    alSourcef(s.sources[c], AL_MAX_DISTANCE, 10.0f);
    alSourcef(s.sources[c], AL_ROLLOFF_FACTOR, 1.0f);
    alSourcei(s.sources[c], AL_BUFFER, static_cast<ALint>(s.buffers[c]));
  }
  s.settings_pending = true;
  return true;
}

enum class StoppedVoices { release, keep };

void sync_sound_state(SoundSlot& s, StoppedVoices stopped) {
  if (!has_voices(s)) {
    s.play_state = 0;
    return;
  }
  s.play_state = read_play_state(s.sources[0]);
  if (s.settings_pending) {
    for (int c = 0; c < s.channels; ++c) {
      alSource3f(s.sources[c], AL_POSITION, s.positions[c][0], s.positions[c][1],
                 s.positions[c][2]);
      alSourcef(s.sources[c], AL_GAIN, s.volume);
    }
    s.settings_pending = false;
  }
  if (stopped == StoppedVoices::release && s.play_state == 0) release_voices(s);
}

void free_sound_slot(std::int32_t handle) {
  SoundSlot& s = table().row(handle);
  release_voices(s);
  s.samples[0] = {};
  s.samples[1] = {};
  s.channels = 0;
  s.closed = 0;
  s.play_state = 0;
  s.settings_pending = false;
  s.in_use = false;
  // The housekeeping thread acts only on close state 1, and the row's next
  // close publishes it anew.
  s.close_state.store(0, std::memory_order_relaxed);
  table().give_back_row(handle);
}

// The first step of every game-thread operation: free what the servicing
// found finished.
void sound_housekeeping() {
  const std::int32_t rows = table().row_count();
  for (std::int32_t n = 1; n <= rows; ++n)
    if (table().row(n).close_state.load(std::memory_order_acquire) == 2) free_sound_slot(n);
}

// The slot that a handle names, or null: quietly for handle 0, with error 5
// for anything else that names no open sound.
SoundSlot* usable_slot(std::int32_t handle) {
  if (handle == 0) return nullptr;
  if (handle > 0 && handle <= table().row_count()) {
    SoundSlot& s = table().row(handle);
    if (s.in_use && !s.closed) return &s;
  }
  raise_runtime_error(illegal_function_call);
  return nullptr;
}

void stop_voices(SoundSlot& s) {
  alSourceStopv(s.channels, s.sources);
}

void start(std::int32_t handle, bool looping) {
  if (error_pending()) return;
  sound_housekeeping();
  SoundSlot* s = usable_slot(handle);
  if (s == nullptr) return;
  if (!has_voices(*s) && !make_voices(*s)) return;
  sync_sound_state(*s, StoppedVoices::keep);
  if (s->play_state == 1) {
    stop_voices(*s);
    sync_sound_state(*s, StoppedVoices::keep);
  }
  for (int c = 0; c < s->channels; ++c) alSourcei(s->sources[c], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  // One call, so that the channels of a stereo sound start on the same sample.
  alSourcePlayv(s->channels, s->sources);
  s->play_state = 1;
}

}  // namespace

SoundTable::~SoundTable() {
  for (SoundSlot* block : blocks_) delete[] block;
}

SoundSlot& SoundTable::row(std::int32_t n) {
  // Block k starts at index 16 * (2^k - 1).
  const std::uint32_t shifted = static_cast<std::uint32_t>(n - 1) + first_block_rows;
  const int k = std::bit_width(shifted / first_block_rows) - 1;
  return blocks_[k][shifted - (static_cast<std::uint32_t>(first_block_rows) << k)];
}

std::int32_t SoundTable::take_row() {
  if (!free_rows_.empty()) {
    const std::int32_t n = free_rows_.back();
    free_rows_.pop_back();
    return n;
  }
  const std::int32_t made = rows_.load(std::memory_order_relaxed);  // only this thread writes it
  if (made == INT32_MAX) return 0;  // every handle is in use
  const std::int32_t n = made + 1;
  const std::uint32_t shifted = static_cast<std::uint32_t>(n - 1) + first_block_rows;
  const int k = std::bit_width(shifted / first_block_rows) - 1;
  if (blocks_[k] == nullptr) {
    blocks_[k] = new (std::nothrow) SoundSlot[static_cast<std::size_t>(first_block_rows) << k];
    if (blocks_[k] == nullptr) return 0;
  }
  free_rows_.reserve(static_cast<std::size_t>(n));  // so that a later free cannot fail
  rows_.store(n, std::memory_order_release);
  return n;
}

void SoundTable::give_back_row(std::int32_t n) { free_rows_.push_back(n); }

void init_sound_output() {
  SoundTable& t = table();
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) host().exit_process(no_device_exit_code);
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr) host().exit_process(no_context_exit_code);
  alcMakeContextCurrent(context);
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  t.device = device;
  t.context = context;
}

void close_sound_output() {
  SoundTable& t = table();
  if (t.device == nullptr) return;
  // Closing the device is what finishes the output (a wave file gets its
  // sizes here); the context goes first so that the device has none left.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(t.context));
  alcCloseDevice(static_cast<ALCdevice*>(t.device));
  t.context = nullptr;
  t.device = nullptr;
}

std::int32_t sound_open_file(std::string_view name) {
  if (error_pending()) return 0;
  sound_housekeeping();
  // A name with a zero byte would name some other file.
  if (name.empty() || name.find('\0') != std::string_view::npos) return 0;
  try {
    DecodedSound decoded;
    {
      std::vector<unsigned char> image;
      if (!read_sound_file(std::string(name), image)) return 0;
      if (!decode_sound_image(image.data(), image.size(), decoded)) return 0;
    }
    const std::int32_t handle = table().take_row();
    if (handle == 0) return 0;
    SoundSlot& s = table().row(handle);
    s.closed = 0;
    s.channels = decoded.channels;
    s.samples[0] = std::move(decoded.samples[0]);
    s.samples[1] = std::move(decoded.samples[1]);
    s.volume = 1.0f;
    s.close_state.store(0, std::memory_order_relaxed);
    s.play_state = 0;
    s.settings_pending = false;
    // A stereo sound's channels sound from the left and the right.
    s.positions[0][0] = s.channels == 2 ? -0.01f : 0.0f;
    s.positions[1][0] = s.channels == 2 ? 0.01f : 0.0f;
    s.in_use = true;
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
}

void play_sound(std::int32_t handle) { start(handle, false); }

void loop_sound(std::int32_t handle) { start(handle, true); }

void stop_sound(std::int32_t handle) {
  if (error_pending()) return;
  sound_housekeeping();
  SoundSlot* s = usable_slot(handle);
  if (s == nullptr) return;
  sync_sound_state(*s, StoppedVoices::release);
  if (has_voices(*s) && (s->play_state == 1 || s->play_state == 2)) stop_voices(*s);
}

void close_sound(std::int32_t handle) {
  if (error_pending()) return;
  sound_housekeeping();
  SoundSlot* s = usable_slot(handle);
  if (s == nullptr) return;
  sync_sound_state(*s, StoppedVoices::release);
  s->closed = 1;
  if (s->play_state == 1)
    s->close_state.store(1, std::memory_order_release);
  else
    free_sound_slot(handle);
}

void sound_play_file(std::string_view name) {
  const std::int32_t handle = sound_open_file(name);
  if (handle == 0) return;
  play_sound(handle);
  close_sound(handle);
}

void service_sounds() {
  SoundTable& t = table();
  const std::int32_t rows = t.row_count();
  for (std::int32_t n = 1; n <= rows; ++n) {
    SoundSlot& s = t.row(n);
    if (s.close_state.load(std::memory_order_acquire) != 1) continue;
    s.play_state = read_play_state(s.sources[0]);
    if (s.play_state != 1) s.close_state.store(2, std::memory_order_release);
  }
}
