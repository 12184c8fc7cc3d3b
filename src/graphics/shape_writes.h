// What every shape rasterizer shares: the clip rectangle in 64 bits, and
// spans, columns and points limited to it before they reach the pixel
// writers.
//
// Shapes work in 64-bit coordinates after the camera is subtracted, so a far
// camera or huge arguments cannot wrap a pixel back into the target; only
// what survives the clip is narrowed to the writers' 32 bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/draw_state.h"
#include "graphics/pixels.h"

struct ShapeClip {
    int64_t x0, x1, y0, y1;

    bool holds_row(int64_t y) const { return y >= y0 && y <= y1; }
    bool holds_column(int64_t x) const { return x >= x0 && x <= x1; }
    bool holds(int64_t x, int64_t y) const { return holds_column(x) && holds_row(y); }
    // True when the box [left, right] × [top, bottom] misses the clip entirely.
    bool misses(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        return right < x0 || left > x1 || bottom < y0 || top > y1;
    }
};

inline ShapeClip shape_clip(const DrawState& s) { return {s.clip_x0, s.clip_x1, s.clip_y0, s.clip_y1}; }

// A span [a, b] on row y limited to the clip.
inline void clip_span(const ShapeClip& c, int64_t y, int64_t a, int64_t b) {
    if (!c.holds_row(y)) return;
    a = std::max(a, c.x0);
    b = std::min(b, c.x1);
    if (a <= b) draw_hspan(int32_t(y), int32_t(a), int32_t(b));
}

// A column segment [a, b] on column x limited to the clip.
inline void clip_column(const ShapeClip& c, int64_t x, int64_t a, int64_t b) {
    if (!c.holds_column(x)) return;
    a = std::max(a, c.y0);
    b = std::min(b, c.y1);
    if (a <= b) draw_vspan(int32_t(x), int32_t(a), int32_t(b));
}

inline void clip_point(const ShapeClip& c, int64_t x, int64_t y) {
    if (c.holds(x, y)) plot_pixel(int32_t(x), int32_t(y));
}

// The largest r >= 0 with r * r <= v, for 0 <= v < 2^62.
inline int64_t isqrt64(int64_t v) {
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Floor division for a positive divisor.
inline __int128 floor_div(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}
