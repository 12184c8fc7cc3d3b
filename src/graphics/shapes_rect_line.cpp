// Rectangles and lines.
//
// Lines step one pixel at a time along their major axis, but only over the
// part of that axis inside the clip: the error term at the first visible
// step is computed directly (in 128 bits, since step × extent can exceed 64).
// The ink and the target are resolved once per line; a line without pattern
// or blend stores one colour.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "graphics/shape_writes.h"
#include "graphics/shapes.h"
#include "graphics/surfaces.h"

namespace {

struct Box {
    int64_t left, top, right, bottom;
};

Box camera_box(const DrawState& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t ax = int64_t(x0) - s.camera_x, ay = int64_t(y0) - s.camera_y;
    const int64_t bx = int64_t(x1) - s.camera_x, by = int64_t(y1) - s.camera_y;
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// One step along the major axis per pixel; the minor axis moves when the
// error reaches the major extent. Only steps whose major coordinate lies in
// [lo, hi] are visited; plot receives (major, minor).
template <typename Plot>
void walk_major(int64_t major0, int64_t minor0, int64_t extent, int64_t other, int64_t sign, int64_t lo,
                int64_t hi, const Plot& plot) {
    const int64_t first = std::max<int64_t>(0, lo - major0);
    const int64_t last = std::min<int64_t>(extent, hi - major0);
    if (first > last) return;
    // A line starting inside the clip needs no division; most others fit
    // 64 bits, whose division is far cheaper than the 128-bit one.
    int64_t minor = minor0, err = extent >> 1;
    if (first > 0) {
        const __int128 total = __int128(extent >> 1) + __int128(first) * other;
        if (total <= INT64_MAX) {
            minor += sign * (int64_t(total) / extent);
            err = int64_t(total) % extent;
        } else {
            minor += sign * int64_t(total / extent);
            err = int64_t(total % extent);
        }
    }
    for (int64_t n = first; n <= last; ++n) {
        plot(major0 + n, minor);
        err += other;
        if (err >= extent) {
            err -= extent;
            minor += sign;
        }
    }
}

// Where a line's pixels go and what they become.
struct LineTarget {
    const ShapeClip& clip;
    const SpanInk& ink;
    uint8_t* pixels;
    int64_t stride;
};

// One pixel of a line walked over the clip along its major axis: only the
// minor axis is left to test.
template <bool plain, bool x_major>
struct LinePlot {
    const LineTarget& t;

    void operator()(int64_t major, int64_t minor) const {
        if (x_major ? !t.clip.holds_row(minor) : !t.clip.holds_column(minor)) return;
        const int64_t x = x_major ? major : minor, y = x_major ? minor : major;
        uint8_t& dest = t.pixels[y * t.stride + x];
        if (plain) {
            dest = t.ink.c1;
        } else {
            write_ink_pixel(t.ink, dest, int32_t(x), int32_t(y));
        }
    }
};

// A sloped line (neither axis constant), the camera already subtracted.
template <bool plain>
void raster_sloped(const LineTarget& t, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const ShapeClip& c = t.clip;
    const int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int64_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
    if (adx >= ady) {
        // x-major, diagonals included: a diagonal's error reaches the extent
        // at every step, so it moves one row per column.
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t sy = y1 < y0 ? -1 : 1;
        const LinePlot<plain, true> plot{t};
        if (adx == ady) {
            const int64_t first = std::max<int64_t>(0, c.x0 - x0), last = std::min<int64_t>(adx, c.x1 - x0);
            for (int64_t i = first; i <= last; ++i) plot(x0 + i, y0 + sy * i);
            return;
        }
        walk_major(x0, y0, adx, ady, sy, c.x0, c.x1, plot);
    } else {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t sx = x1 < x0 ? -1 : 1;
        walk_major(y0, x0, ady, adx, sx, c.y0, c.y1, LinePlot<plain, false>{t});
    }
}

// Camera already subtracted.
void raster_line(const DrawState& s, const ShapeClip& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x0 == x1) {
        clip_column(c, x0, std::min(y0, y1), std::max(y0, y1));
        return;
    }
    if (y0 == y1) {
        clip_span(c, y0, std::min(x0, x1), std::max(x0, x1));
        return;
    }
    const SpanInk ink = resolve_span_ink();
    uint8_t* pixels = surface_pixels(s.target);
    const int64_t stride = s.target->width;
    const LineTarget t{c, ink, pixels, stride};
    if (ink.pattern == 0 && !ink.blend) {
        raster_sloped<true>(t, x0, y0, x1, y1);
    } else {
        raster_sloped<false>(t, x0, y0, x1, y1);
    }
}

}  // namespace

void fill_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    const Box b = camera_box(s, x0, y0, x1, y1);
    const int64_t left = std::max(b.left, c.x0), right = std::min(b.right, c.x1);
    const int64_t top = std::max(b.top, c.y0), bottom = std::min(b.bottom, c.y1);
    // Checked in 64 bits: a box far off the target must not wrap onto it.
    if (left > right || top > bottom) return;
    fill_hspans(int32_t(top), int32_t(bottom), int32_t(left), int32_t(right));
}

void fill_rect_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors) {
    set_colors_packed(colors);
    fill_rect(x0, y0, x1, y1);
}

void draw_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    const Box b = camera_box(s, x0, y0, x1, y1);
    if (c.misses(b.left, b.top, b.right, b.bottom)) return;
    // The four edges are written independently: a box one pixel high or
    // wide writes its pixels twice.
    clip_span(c, b.top, b.left, b.right);
    clip_span(c, b.bottom, b.left, b.right);
    const int64_t vt = b.top + 1, vb = b.bottom - 1;
    clip_column(c, b.left, vt, vb);
    clip_column(c, b.right, vt, vb);
}

void draw_rect_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors) {
    set_colors_packed(colors);
    draw_rect(x0, y0, x1, y1);
}

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    const Box b = camera_box(s, x0, y0, x1, y1);
    if (c.misses(b.left, b.top, b.right, b.bottom)) return;
    raster_line(s, c, int64_t(x0) - s.camera_x, int64_t(y0) - s.camera_y, int64_t(x1) - s.camera_x,
                int64_t(y1) - s.camera_y);
}

void draw_line_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors) {
    set_colors_packed(colors);
    draw_line(x0, y0, x1, y1);
}
