// The byte scrambler of "data.zlt".
#include "files/scramble.h"

#include "core/random.h"

namespace {

// Seeds the generator and draws the outputs every pass skips.
void start_pass(uint32_t seed) {
    // Scrambling and unscrambling both start here, so equal seeds give equal outputs. The first
    // output sets how many more are dropped, 0 to 63.
    rng_seed(seed);
    const uint32_t skip = rng_next() & scramble_skip_mask;
    for (uint32_t i = 0; i < skip; ++i) rng_next();
}

// XOR undoes itself, so one pass serves both directions, also in place. A body of 10 bytes changes
// at 0, 3, 6 and 9, using one output each.
void xor_pass(const uint8_t* source, uint8_t* target, size_t body) {
    for (size_t i = 0; i < body; i += scramble_stride) target[i] = uint8_t(source[i] ^ uint8_t(rng_next()));
}

}  // namespace

void scramble_buffer(uint32_t seed, uint8_t* buffer, size_t n) {
    // A shorter buffer can't hold the trailer, and n - 4 would wrap.
    if (n < 4) return;
    start_pass(seed);
    const uint32_t stored = seed ^ scramble_seed_mix;
    buffer[n - 4] = uint8_t(stored >> 24);
    buffer[n - 3] = uint8_t(stored >> 16);
    buffer[n - 2] = uint8_t(stored >> 8);
    buffer[n - 1] = uint8_t(stored);
    xor_pass(buffer, buffer, n - 4);
    // Otherwise later random draws would continue the seed's fixed sequence.
    rng_reseed_from_clock();
}

void unscramble_buffer(uint8_t* buffer, size_t n, uint8_t* destination) {
    if (n < 4) return;
    const uint32_t stored = uint32_t(buffer[n - 4]) << 24 | uint32_t(buffer[n - 3]) << 16 |
                            uint32_t(buffer[n - 2]) << 8 | uint32_t(buffer[n - 1]);
    start_pass(stored ^ scramble_seed_mix);
    xor_pass(buffer, destination ? destination : buffer, n - 4);
    rng_reseed_from_clock();
}
