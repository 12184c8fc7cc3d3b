// The engine's random generator; one state for the whole process, kept
// across resets and runs.
#include "core/random.h"

#include <cmath>

#include "core/math.h"
#include "core/time.h"

namespace {

RngState state = rng_default_state;
uint32_t reseed_count = 0;

// Dividing by 2^32 - 1 rather than 2^32 lets the largest draw reach 1.
double unit_draw() { return rng_next() / 4294967295.0; }

}  // namespace

void rng_seed(uint32_t seed) {
    const RngState& d = rng_default_state;
    state = {seed, (seed >> 1) + d.y, (seed >> 3) + d.z, (seed >> 5) + d.w, (seed >> 7) + d.v};
}

uint32_t rng_next() {
    RngState& s = state;
    const uint32_t t = s.x ^ (s.x >> 7);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.v;
    s.v = (s.v ^ (s.v << 6)) ^ (t ^ (t << 13));
    return (2 * s.y + 1) * s.v;
}

void rng_reseed_from_clock() {
    ++reseed_count;
    // Game time stays below 2^32 ms by construction, so the conversion fits.
    const uint32_t milliseconds = uint32_t(get_time() * 1000);
    const uint32_t wall = uint32_t(uint64_t(raw_time()));
    rng_seed(rng_next() ^ (milliseconds + reseed_count + wall));
}

double rng_scaled(double x) { return unit_draw() * x; }

uint32_t rng_below(uint32_t n) {
    const uint32_t r = rng_next();
    return n == 0 ? 0 : r % n;
}

int32_t rng_floor_scaled(double x) { return math_trunc32(std::floor(unit_draw() * x)); }

RngState rng_get_state() { return state; }

void rng_set_state(const RngState& s) { state = s; }
