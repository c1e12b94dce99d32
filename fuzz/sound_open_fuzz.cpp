// libFuzzer target: arbitrary bytes as the image of a sound file, through
// everything the open does after reading the file.
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/sound_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodedSound sound;
  try {
    decode_sound_image(data, size, sound);
  } catch (const std::bad_alloc&) {
    // The open gives no sound when memory runs out; nothing to find here.
  }
  return 0;
}
