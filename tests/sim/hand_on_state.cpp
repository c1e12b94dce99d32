/*
 * Hands a simulated run on from one test to another. capture_run gathers the host's clock, the
 * game's numeric fields and strings, and the runtime's clock, random, timing, surface,
 * presentation, keyboard and housekeeping state into a HandOn of named hex strings, and
 * restore_run writes them back in the same order. differing_fields names what two HandOns disagree
 * on. save_hand_ons and load_hand_ons keep one HandOn per level in a text file of "level N"
 * headers followed by "name hex" lines.
 */
#include "tests/sim/hand_on_state.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/runtime.h"

namespace {

// The game's numbers as their bytes, in the two runs of float fields around
// its strings, so that a number added to GameVars is handed on without a list
// to keep up. Padding before the strings and after the last field is left out.
struct NumberRun {
  const char* name;
  std::size_t begin, end;
};
NumberRun number_runs(const GameVars& g, int which) {
  // Byte offset of a field from the start of g.
  const auto at = [&g](const void* p) { return static_cast<std::size_t>(static_cast<const char*>(p) - reinterpret_cast<const char*>(&g)); };
  // From the first byte of GameVars through the last byte of points_needed.
  if (which == 0) return {"vars.head", 0, at(&g.points_needed) + sizeof g.points_needed};
  // From prey_a_rarity through the last byte of end_colour.
  return {"vars.tail", at(&g.prey_a_rarity), at(&g.end_colour) + sizeof g.end_colour};
}

// Only the characters are stored; an empty string gives an empty hex value.
void put_string(HandOn& h, const std::string& name, const std::string& s) { h.put_bytes(name, s.data(), s.size()); }
bool get_string(const HandOn& h, const std::string& name, std::string& s) {
  const auto it = h.fields.find(name);
  if (it == h.fields.end()) return false;
  // Sized from the stored hex, two digits per byte, so get_bytes's length check always matches.
  s.assign(it->second.size() / 2, '\0');
  return h.get_bytes(name, s.data(), s.size());
}

}  // namespace

void HandOn::put_bytes(const std::string& name, const void* data, std::size_t size) {
  // Lowercase hex, high nibble first: the byte 0x3A is written as "3a". A name already present is
  // overwritten.
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t k = 0; k < size; ++k) {
    const auto b = static_cast<const unsigned char*>(data)[k];
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  fields[name] = hex;
}

bool HandOn::get_bytes(const std::string& name, void* data, std::size_t size) const {
  const auto it = fields.find(name);
  // A missing name or a length other than two digits per byte fails and leaves data untouched.
  if (it == fields.end() || it->second.size() != 2 * size) return false;
  for (std::size_t k = 0; k < size; ++k)
    static_cast<unsigned char*>(data)[k] = static_cast<unsigned char>(std::stoi(it->second.substr(2 * k, 2), nullptr, 16));
  return true;
}

HandOn capture_run(const SimHost& host, const GameVars& g) {
  HandOn h;
  // The clock is taken whole and stored field by field.
  const SimHost::Clock clock = host.clock();
  h.put("host.now_ns", clock.now_ns);
  h.put("host.next_housekeeping_ns", clock.next_housekeeping_ns);
  h.put("host.next_redisplay_ns", clock.next_redisplay_ns);
  h.put("host.yield_ns", host.yield_ns());
  for (int which = 0; which < 2; ++which) {
    const NumberRun run = number_runs(g, which);
    h.put_bytes(run.name, reinterpret_cast<const char*>(&g) + run.begin, run.end - run.begin);
  }
  put_string(h, "vars.key_text", g.key_text);
  put_string(h, "vars.answer_text", g.answer_text);

  const Runtime& r = rt();
  h.put("clock.start_day_ms", r.clock_random.start_day_ms);
  h.put("clock.start_clock_ms", r.clock_random.start_clock_ms);
  h.put("clock.random_state", r.clock_random.random_state);
  h.put("timing.frame_rate_mark", r.timing.frame_rate_mark);
  const Surface& s = r.surface;
  h.put("surface.size", std::array<std::uint16_t, 2>{s.width, s.height});
  h.put("surface.mode", s.mode);
  h.put("surface.pixels", s.pixels);
  h.put("surface.palette", s.palette);
  h.put("surface.text_colours", std::array<std::uint32_t, 2>{s.text_fg, s.text_bg});
  h.put("surface.cell_height", s.cell_height);
  h.put("surface.text_window", std::array<std::int16_t, 4>{s.scroll_top, s.scroll_bottom, s.cursor_row, s.cursor_column});
  h.put("surface.wrap_pending", s.wrap_pending);
  h.put("presentation.auto_display_mode", r.presentation.auto_display_mode.load());
  h.put("keyboard.buffer", r.keyboard.key_buffer);
  h.put("keyboard.head_tail", std::array<int, 2>{r.keyboard.head.load(), r.keyboard.tail.load()});
  h.put("housekeeping.round_parity", r.housekeeping.round_parity);
  return h;
}

bool restore_run(const HandOn& h, SimHost& host, GameVars& g) {
  bool ok = true;
  SimHost::Clock clock{};
  ok &= h.get("host.now_ns", clock.now_ns);
  ok &= h.get("host.next_housekeeping_ns", clock.next_housekeeping_ns);
  ok &= h.get("host.next_redisplay_ns", clock.next_redisplay_ns);
  // The clock is set even when a field was missing, from zeros for that field.
  host.set_clock(clock);
  std::int64_t yield_ns = 0;
  ok &= h.get("host.yield_ns", yield_ns);
  host.set_yield_ns(yield_ns);
  // Written straight into g's bytes at the same offsets capture_run read them from.
  for (int which = 0; which < 2; ++which) {
    const NumberRun run = number_runs(g, which);
    ok &= h.get_bytes(run.name, reinterpret_cast<char*>(&g) + run.begin, run.end - run.begin);
  }
  ok &= get_string(h, "vars.key_text", g.key_text);
  ok &= get_string(h, "vars.answer_text", g.answer_text);

  Runtime& r = rt();
  ok &= h.get("clock.start_day_ms", r.clock_random.start_day_ms);
  ok &= h.get("clock.start_clock_ms", r.clock_random.start_clock_ms);
  ok &= h.get("clock.random_state", r.clock_random.random_state);
  ok &= h.get("timing.frame_rate_mark", r.timing.frame_rate_mark);
  Surface& s = r.surface;
  // Packed fields are read into a local array and then split back into the surface's members.
  std::array<std::uint16_t, 2> size{};
  ok &= h.get("surface.size", size);
  s.width = size[0], s.height = size[1];
  ok &= h.get("surface.mode", s.mode);
  ok &= h.get("surface.pixels", s.pixels);
  ok &= h.get("surface.palette", s.palette);
  std::array<std::uint32_t, 2> colours{};
  ok &= h.get("surface.text_colours", colours);
  s.text_fg = colours[0], s.text_bg = colours[1];
  ok &= h.get("surface.cell_height", s.cell_height);
  std::array<std::int16_t, 4> window{};
  ok &= h.get("surface.text_window", window);
  s.scroll_top = window[0], s.scroll_bottom = window[1], s.cursor_row = window[2], s.cursor_column = window[3];
  ok &= h.get("surface.wrap_pending", s.wrap_pending);
  int mode = 0;
  ok &= h.get("presentation.auto_display_mode", mode);
  // The atomics are stored after the plain read, since h.get fills a plain int.
  r.presentation.auto_display_mode.store(mode);
  ok &= h.get("keyboard.buffer", r.keyboard.key_buffer);
  std::array<int, 2> head_tail{};
  ok &= h.get("keyboard.head_tail", head_tail);
  r.keyboard.head.store(head_tail[0]), r.keyboard.tail.store(head_tail[1]);
  ok &= h.get("housekeeping.round_parity", r.housekeeping.round_parity);
  return ok;
}

// Space-separated names, each followed by a space; empty when both hold the same fields with the
// same values.
std::string differing_fields(const HandOn& a, const HandOn& b) {
  std::string names;
  for (const auto& [name, value] : a.fields) {
    const auto it = b.fields.find(name);
    // Names in a that b lacks or holds with another value.
    if (it == b.fields.end() || it->second != value) names += name + " ";
  }
  // Then names only b holds.
  for (const auto& [name, value] : b.fields)
    if (!a.fields.count(name)) names += name + " ";
  return names;
}

void save_hand_ons(const std::string& path, const std::map<int, HandOn>& levels) {
  // Written to a ".part" file first, then renamed over path below.
  std::ofstream out(path + ".part");
  for (const auto& [level, h] : levels) {
    out << "level " << level << '\n';
    // An empty value is written as "-" so that every line holds two words; levels come out in
    // ascending order.
    for (const auto& [name, hex] : h.fields) out << name << ' ' << (hex.empty() ? "-" : hex) << '\n';
  }
  out.close();
  // Whole or not at all, for the tests that read it.
  std::rename((path + ".part").c_str(), path.c_str());
}

std::map<int, HandOn> load_hand_ons(const std::string& path) {
  std::map<int, HandOn> levels;
  std::ifstream in(path);
  std::string line;
  HandOn* current = nullptr;
  // A missing file reads no lines and gives an empty map.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, value;
    words >> name >> value;
    // A "level N" line starts or reopens that level's HandOn.
    if (name == "level") {
      current = &levels[std::stoi(value)];
    } else if (current && !name.empty()) {
      current->fields[name] = value == "-" ? "" : value;
    }
  }
  return levels;
}
