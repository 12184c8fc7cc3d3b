// Circles and rounded rectangles.
//
// Both follow one midpoint error sequence: b counts up from the axis, and a
// (the other offset) drops by one whenever a² + (b + 1)² reaches a limit
// fixed by the radius. While a > b the sequence never lags, so its a at any
// step b is simply the largest a with a² + b² at most the limit (largest_a
// below). That lets a filled circle compute each visible row directly and
// an outline visit only the steps whose pixels can be visible, so a huge
// radius costs what its visible part costs. The smallest sizes, where the
// sequence starts outside that regime, run the steps literally.
#include <algorithm>

#include "core/math.h"
#include "graphics/shape_writes.h"
#include "graphics/shapes.h"

namespace {

// The largest a >= 0 with a² + b² <= limit, or -1.
int64_t largest_a(int64_t limit, int64_t b) {
    const int64_t room = limit - b * b;
    return room < 0 ? -1 : isqrt64(room);
}

// The steps b = first .. last of the sequence with a = largest_a(limit, b),
// and whether it ends on a diagonal step a = b = last + 1.
struct Octant {
    int64_t limit;
    int64_t first;
    int64_t last;
    bool diagonal;
};

Octant make_octant(int64_t limit, int64_t first) {
    // Steps run while a > b, that is while (b + 1)² + b² <= limit.
    auto runs = [&](int64_t b) { return 2 * b * b + 2 * b + 1 <= limit; };
    int64_t b = int64_t((std::sqrt(2.0 * double(limit) - 1.0) - 1.0) / 2.0);
    b = std::max(b, first - 1);
    while (runs(b + 1)) ++b;
    while (b >= first && !runs(b)) --b;
    return {limit, first, b, 2 * (b + 1) * (b + 1) <= limit};
}

// Calls step(a, b) for each step b of the octant inside [lo, hi].
template <typename Step>
void for_steps(const Octant& o, int64_t lo, int64_t hi, Step step) {
    lo = std::max(lo, o.first);
    hi = std::min(hi, o.last);
    for (int64_t b = lo; b <= hi; ++b) step(largest_a(o.limit, b), b);
}

struct Centre {
    int64_t x, y;
};

Centre camera_centre(const DrawState& s, int32_t cx, int32_t cy) {
    return {int64_t(cx) - s.camera_x, int64_t(cy) - s.camera_y};
}

// 2r truncated toward zero, or -1 when nothing is drawn.
int64_t circle_diameter(double r) {
    const int32_t d = math_trunc32(2.0 * r);
    return d < 0 ? -1 : d;
}

// --- filled circles ---------------------------------------------------------

// Pixel-centred circles of radius 0, 1 and 2, step by step.
void fill_small_even_circle(const ShapeClip& c, Centre o, int64_t r) {
    clip_span(c, o.y, o.x - r, o.x + r);
    if (r == 0) return;
    if (r == 1) {
        clip_point(c, o.x, o.y - 1);
        clip_point(c, o.x, o.y + 1);
        return;
    }
    int64_t a = r, b = 1, err = 4 - 2 * r, k = 1;
    const int64_t big_c = 2 * r + 2;
    do {
        clip_span(c, o.y + b, o.x - a, o.x + a);
        clip_span(c, o.y - b, o.x - a, o.x + a);
        err += 2 * b + 1;
        if (err < 0) {
            b += 1;
        } else {
            clip_span(c, o.y + a, o.x - b, o.x + b);
            clip_span(c, o.y - a, o.x - b, o.x + b);
            k += 2;
            a -= 1;
            b += 1;
            err += k - big_c;
        }
    } while (a > b);
    if (a == b) {
        clip_span(c, o.y + b, o.x - b, o.x + b);
        clip_span(c, o.y - b, o.x - b, o.x + b);
    }
}

void fill_even_circle(const ShapeClip& c, Centre o, int64_t r) {
    if (r <= 2) {
        fill_small_even_circle(c, o, r);
        return;
    }
    const int64_t limit = (r + 1) * (r + 1) - 5;
    const int64_t top = std::max(o.y - r, c.y0), bottom = std::min(o.y + r, c.y1);
    for (int64_t y = top; y <= bottom; ++y) {
        const int64_t a = largest_a(limit, y > o.y ? y - o.y : o.y - y);
        clip_span(c, y, o.x - a, o.x + a);
    }
}

// Corner-centred: the rows below the centre are cy + j, those above cy - 1 - j.
void fill_odd_circle(const ShapeClip& c, Centre o, int64_t r) {
    if (r == 0) {
        clip_span(c, o.y, o.x - 1, o.x);
        clip_span(c, o.y - 1, o.x - 1, o.x);
        return;
    }
    const int64_t limit = (r + 1) * (r + 1) - 3;
    const int64_t top = std::max(o.y - 1 - r, c.y0), bottom = std::min(o.y + r, c.y1);
    for (int64_t y = top; y <= bottom; ++y) {
        const int64_t a = largest_a(limit, y >= o.y ? y - o.y : o.y - 1 - y);
        clip_span(c, y, o.x - 1 - a, o.x + a);
    }
}

// --- outlined circles -------------------------------------------------------

void draw_small_even_circle(const ShapeClip& c, Centre o, int64_t r) {
    clip_point(c, o.x + r, o.y);
    clip_point(c, o.x - r, o.y);
    clip_point(c, o.x, o.y - r);
    clip_point(c, o.x, o.y + r);
    if (r == 0) return;
    if (r == 1) {
        clip_point(c, o.x, o.y - 1);
        clip_point(c, o.x, o.y + 1);
        return;
    }
    int64_t a = r, b = 1, err = 4 - 2 * r, k = 1;
    const int64_t big_c = 2 * r + 2;
    do {
        for (int64_t sa : {a, -a})
            for (int64_t sb : {b, -b}) {
                clip_point(c, o.x + sa, o.y + sb);
                clip_point(c, o.x + sb, o.y + sa);
            }
        err += 2 * b + 1;
        b += 1;
        if (err >= 0) {
            k += 2;
            a -= 1;
            err += k - big_c;
        }
    } while (a > b);
    if (a == b)
        for (int64_t sx : {b, -b})
            for (int64_t sy : {b, -b}) clip_point(c, o.x + sx, o.y + sy);
}

// The outline's eight points per step, split by the row or column that
// decides their visibility: (±a, ±b) lie on rows ±b, (±b, ±a) on columns ±b.
// dx and dy place the negative side (0 for pixel-centred circles, 1 for
// corner-centred ones, whose negative side starts one pixel further).
void draw_octant_points(const ShapeClip& c, Centre o, const Octant& oct, int64_t dn) {
    for_steps(oct, c.y0 - o.y, c.y1 - o.y, [&](int64_t a, int64_t b) {
        clip_point(c, o.x + a, o.y + b);
        clip_point(c, o.x - dn - a, o.y + b);
    });
    for_steps(oct, o.y - dn - c.y1, o.y - dn - c.y0, [&](int64_t a, int64_t b) {
        clip_point(c, o.x + a, o.y - dn - b);
        clip_point(c, o.x - dn - a, o.y - dn - b);
    });
    for_steps(oct, c.x0 - o.x, c.x1 - o.x, [&](int64_t a, int64_t b) {
        clip_point(c, o.x + b, o.y + a);
        clip_point(c, o.x + b, o.y - dn - a);
    });
    for_steps(oct, o.x - dn - c.x1, o.x - dn - c.x0, [&](int64_t a, int64_t b) {
        clip_point(c, o.x - dn - b, o.y + a);
        clip_point(c, o.x - dn - b, o.y - dn - a);
    });
    if (oct.diagonal) {
        const int64_t b = oct.last + 1;
        clip_point(c, o.x + b, o.y + b);
        clip_point(c, o.x - dn - b, o.y + b);
        clip_point(c, o.x + b, o.y - dn - b);
        clip_point(c, o.x - dn - b, o.y - dn - b);
    }
}

void draw_even_circle(const ShapeClip& c, Centre o, int64_t r) {
    if (r <= 2) {
        draw_small_even_circle(c, o, r);
        return;
    }
    clip_point(c, o.x + r, o.y);
    clip_point(c, o.x - r, o.y);
    clip_point(c, o.x, o.y - r);
    clip_point(c, o.x, o.y + r);
    draw_octant_points(c, o, make_octant((r + 1) * (r + 1) - 5, 1), 0);
}

void draw_odd_circle(const ShapeClip& c, Centre o, int64_t r) {
    if (r == 0) {
        clip_point(c, o.x, o.y);
        clip_point(c, o.x - 1, o.y);
        clip_point(c, o.x, o.y - 1);
        clip_point(c, o.x - 1, o.y - 1);
        return;
    }
    draw_octant_points(c, o, make_octant((r + 1) * (r + 1) - 3, 0), 1);
}

// --- rounded rectangles -----------------------------------------------------

struct RoundBox {
    int64_t left, top, right, bottom;
    int64_t rr;  // corner size; the arcs have radius rr - 1
};

// False when nothing is drawn (a zero size, or the box outside the clip).
bool round_box(const DrawState& s, const ShapeClip& c, int32_t x, int32_t y, int32_t w, int32_t h, int32_t r,
               RoundBox& box) {
    if (w == 0 || h == 0) return false;
    const int64_t x0 = int64_t(x) - s.camera_x, y0 = int64_t(y) - s.camera_y;
    const int64_t x1 = w > 0 ? x0 + w - 1 : x0 + w + 1;
    const int64_t y1 = h > 0 ? y0 + h - 1 : y0 + h + 1;
    box.left = std::min(x0, x1);
    box.right = std::max(x0, x1);
    box.top = std::min(y0, y1);
    box.bottom = std::max(y0, y1);
    if (c.misses(box.left, box.top, box.right, box.bottom)) return false;
    box.rr = std::min({int64_t(r) + 1, (box.right - box.left) >> 1, (box.bottom - box.top) >> 1});
    return true;
}

// How far the arc reaches out from the inner corner point on its row j
// (0 = the row of the inner corner). The arc's steps are those of a
// pixel-centred circle of radius rr shifted in by one.
int64_t arc_reach(int64_t rr, int64_t j) {
    if (rr == 1) return 0;
    if (rr == 2) return j == 0 ? 1 : 0;
    return largest_a((rr + 1) * (rr + 1) - 5, j + 1) - 1;
}

}  // namespace

void fill_circle(int32_t cx, int32_t cy, double r) {
    const DrawState& s = *current_state();
    const int64_t d = circle_diameter(r);
    if (d < 0) return;
    const ShapeClip c = shape_clip(s);
    const Centre o = camera_centre(s, cx, cy);
    if (d % 2 == 0) {
        fill_even_circle(c, o, d >> 1);
    } else {
        fill_odd_circle(c, o, d >> 1);
    }
}

void fill_circle_with_color(int32_t cx, int32_t cy, double r, uint16_t colors) {
    set_colors_packed(colors);
    fill_circle(cx, cy, r);
}

void draw_circle(int32_t cx, int32_t cy, double r) {
    const DrawState& s = *current_state();
    const int64_t d = circle_diameter(r);
    if (d < 0) return;
    const ShapeClip c = shape_clip(s);
    const Centre o = camera_centre(s, cx, cy);
    if (d % 2 == 0) {
        draw_even_circle(c, o, d >> 1);
    } else {
        draw_odd_circle(c, o, d >> 1);
    }
}

void draw_circle_with_color(int32_t cx, int32_t cy, double r, uint16_t colors) {
    set_colors_packed(colors);
    draw_circle(cx, cy, r);
}

void fill_round_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    RoundBox b;
    if (!round_box(s, c, x, y, w, h, r, b)) return;
    const int64_t rr = b.rr;
    // The middle rows; a negative rr widens them past the box.
    for (int64_t row = std::max(b.top + rr, c.y0); row <= std::min(b.bottom - rr, c.y1); ++row)
        clip_span(c, row, b.left, b.right);
    if (rr <= 0) return;
    // The top and bottom bands: their straight middle plus the two arcs.
    const int64_t inner_left = b.left + rr - 1, inner_right = b.right - rr + 1;
    auto band_row = [&](int64_t row, int64_t j) {
        const int64_t reach = arc_reach(rr, j);
        clip_span(c, row, inner_left - reach, inner_right + reach);
    };
    const int64_t inner_top = b.top + rr - 1, inner_bottom = b.bottom - rr + 1;
    for (int64_t j = std::max<int64_t>(0, inner_top - c.y1); j <= std::min(rr - 1, inner_top - c.y0); ++j)
        band_row(inner_top - j, j);
    for (int64_t j = std::max<int64_t>(0, c.y0 - inner_bottom); j <= std::min(rr - 1, c.y1 - inner_bottom); ++j)
        band_row(inner_bottom + j, j);
}

void fill_round_rect_with_color(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint16_t colors) {
    set_colors_packed(colors);
    fill_round_rect(x, y, w, h, r);
}

void draw_round_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    RoundBox b;
    if (!round_box(s, c, x, y, w, h, r, b)) return;
    const int64_t rr = b.rr;
    clip_column(c, b.left, b.top + rr, b.bottom - rr);
    clip_column(c, b.right, b.top + rr, b.bottom - rr);
    clip_span(c, b.top, b.left + rr, b.right - rr);
    clip_span(c, b.bottom, b.left + rr, b.right - rr);
    const int64_t l = b.left + rr - 1, rx = b.right - rr + 1, t = b.top + rr - 1, bt = b.bottom - rr + 1;
    auto corner_points = [&](int64_t a, int64_t bb) {
        clip_point(c, l - a, t - bb);
        clip_point(c, rx + a, t - bb);
        clip_point(c, l - a, bt + bb);
        clip_point(c, rx + a, bt + bb);
    };
    if (rr == 1) {
        corner_points(0, 0);
        return;
    }
    if (rr == 2) {
        // One step of the arc with a = 1, b = 0, then a = 0 < b.
        corner_points(1, 0);
        clip_point(c, l, t - 1);
        clip_point(c, rx, t - 1);
        clip_point(c, l, bt + 1);
        clip_point(c, rx, bt + 1);
        return;
    }
    if (rr < 3) return;
    // The arc's (a, b) is the radius-rr circle's (a + 1, b + 1).
    const Octant oct = make_octant((rr + 1) * (rr + 1) - 5, 1);
    auto rows = [&](int64_t lo, int64_t hi, int64_t row0, int64_t dir) {
        for_steps(oct, lo + 1, hi + 1, [&](int64_t a, int64_t bb) {
            clip_point(c, l - (a - 1), row0 + dir * (bb - 1));
            clip_point(c, rx + (a - 1), row0 + dir * (bb - 1));
        });
    };
    rows(t - c.y1, t - c.y0, t, -1);
    rows(c.y0 - bt, c.y1 - bt, bt, 1);
    auto columns = [&](int64_t lo, int64_t hi, int64_t col0, int64_t dir) {
        for_steps(oct, lo + 1, hi + 1, [&](int64_t a, int64_t bb) {
            clip_point(c, col0 + dir * (bb - 1), t - (a - 1));
            clip_point(c, col0 + dir * (bb - 1), bt + (a - 1));
        });
    };
    columns(l - c.x1, l - c.x0, l, -1);
    columns(c.x0 - rx, c.x1 - rx, rx, 1);
    if (oct.diagonal) corner_points(oct.last, oct.last);
}

void draw_round_rect_with_color(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, uint16_t colors) {
    set_colors_packed(colors);
    draw_round_rect(x, y, w, h, r);
}
