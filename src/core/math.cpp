// The turn-based cosine, sine and triangle wave.
#include "core/math.h"

#include <limits>

namespace {

// The polynomial approximates sin(pi/2 * z) on [-1, 1]; at z = 1 it gives
// exactly 1.
constexpr double c1 = 1.5707963267948966;
constexpr double c3 = 0.6458141179187321;
constexpr double c5 = 0.07923925545277477;
constexpr double c7 = 0.004221464328939106;

constexpr float whole_turns_from = 16777216.0f;  // 2^24: a float has no fraction bits left

// Rounds to single precision the way the hardware does; beyond float's range
// that is infinity (the plain conversion would be undefined there).
float to_single(double value) {
    constexpr double overflow = 0x1.ffffffp+127;  // halfway between FLT_MAX and 2^128
    if (std::fabs(value) < overflow) return float(value);
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
}

}  // namespace

double fast_cos_turns(double turns) {
    const float a = std::fabs(to_single(turns));
    double y;
    if (a < whole_turns_from) {
        const float g = a - std::trunc(a);
        y = to_single(4.0 * g - 2.0);
    } else if (std::isfinite(a)) {
        y = -2.0;
    } else {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double z = std::fabs(y) - 1.0;
    const double z2 = z * z;
    return z * (c1 - z2 * (c3 - z2 * (c5 - z2 * c7)));
}

double cos_turns(double turns) {
    const double c = fast_cos_turns(turns);
    if (std::isnan(c)) return 1.0;
    return c < -1.0 ? -1.0 : c > 1.0 ? 1.0 : c;
}

double sin_turns(double turns) { return cos_turns(turns - 0.25); }

double triangle_wave(double x) { return std::fabs(math_posmod(x, 1.0) - 0.5) * 4.0 - 1.0; }
