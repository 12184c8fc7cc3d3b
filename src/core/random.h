// The engine's own random generator: Marsaglia's five-word xorshift with the
// multiplying output, seeded from one 32-bit value or from the clock. The
// packed-project reader and the `_O` table's rnd, srand and irnd draw on it;
// the prelude's rnd and srand keep a generator of their own.
#pragma once

#include <cstdint>

struct RngState {
    uint32_t x, y, z, w, v;
};

// The words published with the algorithm: the state before any seeding, and
// the offsets that seeding adds.
inline constexpr RngState rng_default_state = {123456789u, 362436069u, 521288629u, 88675123u, 886756453u};

// The same seed always gives the same sequence.
void rng_seed(uint32_t seed);
uint32_t rng_next();
// Seeds from a draw, game time, wall-clock seconds and a counter of reseeds,
// so two reseeds within the same millisecond still differ.
void rng_reseed_from_clock();

// A draw scaled to [0, x]: the largest draw gives x itself.
double rng_scaled(double x);
// A draw modulo n; n = 0 gives 0.
uint32_t rng_below(uint32_t n);
// floor(`rng_scaled`(x)) as a signed 32-bit integer.
int32_t rng_floor_scaled(double x);

// The five words as they stand, and replacing them; for tests.
RngState rng_get_state();
void rng_set_state(const RngState& state);
