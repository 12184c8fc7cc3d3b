// The engine's numeric helpers: turn-based cosine and sine from a fast
// polynomial, a triangle wave, a remainder that is never negative, signs,
// and thin wrappers of the C library that the rasterizers, colour
// conversions, text effects, input and audio share.
//
// Angles are in turns (1 turn = 360 degrees).
#pragma once

#include <cmath>
#include <cstdint>

// The polynomial cosine of an angle in turns, not clamped. The angle is taken
// at single precision; from 2^24 turns on it counts as a whole turn, and an
// infinite or NaN angle gives NaN.
double fast_cos_turns(double turns);
// `fast_cos_turns` clamped to [-1, 1]; NaN becomes 1.
double cos_turns(double turns);
double sin_turns(double turns);
// 1 at whole numbers, -1 halfway between, linear in between.
double triangle_wave(double x);

inline double math_fmod(double a, double b) { return std::fmod(a, b); }
// The remainder of a by b moved into [0, |b|).
inline double math_posmod(double a, double b) {
    const double r = std::fmod(a, b);
    return r < 0 ? r + std::fabs(b) : r;
}

// -1 for a negative value, else 1 (0, -0.0 and NaN give 1).
inline double math_sign(double x) { return x < 0 ? -1.0 : 1.0; }
inline double math_sign_int(int32_t x) { return x < 0 ? -1.0 : 1.0; }
inline double math_square(double x) { return x * x; }

inline double math_floor(double x) { return std::floor(x); }
inline double math_ceil(double x) { return std::ceil(x); }
// Halves go away from zero: -2.5 gives -3.
inline double math_round(double x) { return std::round(x); }
inline double math_fabs(double x) { return std::fabs(x); }
inline double math_pow(double a, double b) { return std::pow(a, b); }

// The most negative value stays as it is (its negation does not fit).
inline int32_t math_iabs(int32_t x) { return x < 0 ? int32_t(0u - uint32_t(x)) : x; }

// Truncates toward zero to a signed 32-bit integer; outside that range, or
// NaN, gives the most negative value.
inline int32_t math_trunc32(double x) {
    if (!(x >= -2147483648.0 && x < 2147483648.0)) return INT32_MIN;
    return int32_t(x);
}
