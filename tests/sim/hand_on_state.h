// What a whole game hands on from one level to the next, taken between the
// level-complete prompt's last statement and the next level's start: the
// game's variables, the runtime state that the next level reads and the
// simulated clock. A run of the whole game writes one for every level to a
// file; a test that plays a single level rebuilds the run from the one
// before it and checks that it hands on the one after.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "game/game_state.h"
#include "platform/host/sim_host.h"

// Named values as hex bytes, so that equal means equal to the bit.
struct HandOn {
  std::map<std::string, std::string> fields;

  void put_bytes(const std::string& name, const void* data, std::size_t size);
  // False when the field is missing or of another size.
  bool get_bytes(const std::string& name, void* data, std::size_t size) const;
  template <class T>
  void put(const std::string& name, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    put_bytes(name, &value, sizeof value);
  }
  template <class T>
  bool get(const std::string& name, T& value) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return get_bytes(name, &value, sizeof value);
  }
  bool operator==(const HandOn&) const = default;
};

// The game, the installed runtime and the host as they stand now.
HandOn capture_run(const SimHost& host, const GameVars& g);
// Puts them back into a fresh runtime whose game has run its start-up (which
// opens the sounds, whose handles the variables hold); false if a field is
// missing.
bool restore_run(const HandOn& state, SimHost& host, GameVars& g);
// The fields whose values differ, or that only one of the two has.
std::string differing_fields(const HandOn& a, const HandOn& b);

// One hand-on per level number, in a text file.
void save_hand_ons(const std::string& path, const std::map<int, HandOn>& levels);
std::map<int, HandOn> load_hand_ons(const std::string& path);
