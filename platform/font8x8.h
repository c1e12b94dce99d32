// The 8x8 font of the text cells: the IBM PC code page 437 set, 256 glyphs of
// 8 rows, each row a byte whose top bit is the leftmost pixel.
#pragma once

#include <cstdint>

extern const std::uint8_t font8x8[256][8];
