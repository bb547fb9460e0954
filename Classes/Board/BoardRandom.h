#pragma once
// The board's chance: one number in [0, 1) from the C library's lrand48, which the game never
// seeds. Every draw anywhere on the board comes from this one stream, in the same order, so a
// recorded game plays back the same.
#include <cstdlib>

namespace board_random {
// Kept in double: a float could round the largest draws up to 1.
inline double rnd() { return static_cast<double>(lrand48()) / 2147483648.0; }
}  // namespace board_random
