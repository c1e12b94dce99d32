// Debian's stb_vorbis, compiled here instead of linked from libstb: with its
// asserts off, so that a malformed file makes the decoder fail rather than
// abort the game, and inside our own build, so that the sanitizer and fuzzing
// builds instrument the decoder as well.
#define NDEBUG 1
#include "platform/vorbis_config.h"

#include <stb_vorbis.h>
