#include "platform/clock_random.h"

#include <bit>
#include <cmath>

#include "platform/runtime.h"

namespace {

constexpr std::uint32_t ms_per_day = 86'400'000;

std::uint32_t elapsed_counter_ms() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(host().elapsed_ms()));
}

ClockRandom& state() { return rt().clock_random; }

}  // namespace

void start_clock() {
  const std::int64_t first = host().local_second().epoch_second;
  LocalSecond now = host().local_second();
  // Spinning (with a yield) rather than sleeping puts the start on the
  // second's first millisecond.
  while (now.epoch_second == first) {
    host().yield_thread();
    now = host().local_second();
  }
  ClockRandom& c = state();
  c.start_clock_ms = static_cast<std::int32_t>(elapsed_counter_ms());
  c.start_day_ms = now.second_of_day < 0 ? 0 : static_cast<std::uint32_t>(now.second_of_day) * 1000u;
}

float seconds_since_midnight() {
  const ClockRandom& c = state();
  const std::uint32_t ms =
      (elapsed_counter_ms() - static_cast<std::uint32_t>(c.start_clock_ms) + c.start_day_ms) % ms_per_day;
  // In double, not long double: 2.5 s must make exactly 45.5 ticks so that the
  // tie goes to the even 46.
  const double seconds = ms / 1000.0;
  const double ticks = std::nearbyint(seconds * 18.2);
  return static_cast<float>(ticks / 18.2);
}

void reseed_random(double seed) {
  const auto h = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(seed) >> 32);
  const std::uint32_t x = h ^ (h >> 16);
  ClockRandom& c = state();
  c.random_state = (c.random_state & 0xFFu) | ((x & 0xFFFFu) << 8);
}

float next_random() {
  ClockRandom& c = state();
  c.random_state = (c.random_state * 16'598'013u + 12'820'163u) & 0xFF'FFFFu;
  return static_cast<float>(c.random_state) / 16'777'216.0f;
}

float floor_single(float x) { return std::floor(x); }

float clock_seeded_draw(float n) {
  reseed_random(seconds_since_midnight());
  // The product is exact in long double and rounds once, to single, as it is
  // passed: a product just below a whole number can round up to it.
  return floor_single(next_random() * static_cast<long double>(n));
}
