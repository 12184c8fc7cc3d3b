// The byte scrambler of "data.zlt": the packed project's body and each of its
// records are XORed, at every stride-th byte, with outputs of the engine's
// random generator seeded from a 4-byte trailer. The project loader and
// every writer of "data.zlt" (export, zelto-pack) share it.
#pragma once

#include <cstddef>
#include <cstdint>

// These three values are part of the file format. A file scrambled with
// other values (or another generator) cannot be read back: change them and
// every "data.zlt" made before becomes unreadable.
inline constexpr uint32_t scramble_seed_mix = 0x5E17A3C9u;  // XORed into the stored trailer
inline constexpr uint32_t scramble_skip_mask = 0x3Fu;       // masks the count of outputs skipped first
inline constexpr size_t scramble_stride = 3;                // distance between scrambled bytes

// Scrambles bytes 0 .. n-5 with `seed` and stores the trailer in the last 4
// bytes. n must be at least 4. Leaves the generator reseeded from the clock.
void scramble_buffer(uint32_t seed, uint8_t* buffer, size_t n);
// Undoes it with the seed taken from the trailer: in place, or into
// `destination` (whose other bytes the caller has already copied from the
// buffer), leaving the buffer unchanged. n must be at least 4.
void unscramble_buffer(uint8_t* buffer, size_t n, uint8_t* destination = nullptr);
