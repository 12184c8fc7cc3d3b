// The turned sprite drawing as it was before its per-pixel sampling was
// rewritten: two divisions per pixel and the general pixel call. Kept as
// the reference the new sampling must match pixel for pixel, and as the
// "before" of its benchmark. Angle 0 goes to the engine (not rewritten).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/math.h"
#include "graphics/draw_state.h"
#include "graphics/rotated_sprites.h"
#include "graphics/sprite_ink.h"
#include "graphics/surfaces.h"

namespace reference_rotated {

// One axis of the source as the turned quad and the sampling see it.
struct Axis {
    double near_centre;  // the first pixel centre on the side of source pixel 0
    double far_edge;     // the edge on the other side
    double ex;           // signed target pixels per source pixel
    double au;           // the sampling's anchor term
    double bias;         // a quarter target pixel, in source pixels
};

// False when the unturned copy has no pixel along this axis. at: the
// anchor's target position; p: the source size (ip truncated).
inline bool make_axis(int64_t at, double anchor, double scale, double p, int64_t ip, Axis& axis) {
    const double a = std::fabs(scale);
    const double start = std::trunc(double(at) - anchor * a);
    const double size = std::trunc(p * a);
    if (!(size >= 1) || ip < 1 || !std::isfinite(start)) return false;
    const double lo = start - double(at), hi = lo + size;  // the footprint around the anchor
    const double near = scale > 0 ? lo : -lo;             // a negative scale mirrors it
    axis.ex = (scale > 0 ? size : -size) / double(ip);
    axis.near_centre = scale > 0 ? near + 0.5 : near - 0.5;
    axis.far_edge = scale > 0 ? hi : -hi;
    axis.au = -near / axis.ex;
    axis.bias = 0.25 / std::fabs(axis.ex);
    return true;
}

struct Corner {
    double x, y;
};

// The x of the edge e→f on row r. An edge without height (quarter turns)
// stands for its whole extent: the bound on that side of it.
inline double edge_x(Corner e, Corner f, double r, bool left) {
    if (f.y == e.y) return left ? std::min(e.x, f.x) : std::max(e.x, f.x);
    return e.x + (f.x - e.x) * (r - e.y) / (f.y - e.y);
}

// trunc(v) limited to [lo, hi + 1] as a first index, or [lo − 1, hi] as a
// last one; NaN gives an empty range.
inline int64_t first_index(double v, int64_t lo, int64_t hi) {
    const double t = std::trunc(v);
    if (!(t <= double(hi))) return hi + 1;
    return t < double(lo) ? lo : int64_t(t);
}
inline int64_t last_index(double v, int64_t lo, int64_t hi) {
    const double t = std::trunc(v);
    if (!(t >= double(lo))) return lo - 1;
    return t > double(hi) ? hi : int64_t(t);
}

// Source block: origin and size (pw, ph, and their truncations ipw, iph).
struct Block {
    int64_t x0, y0;
    double pw, ph;
    int64_t ipw, iph;
};

inline void draw_turned(const DrawState& s, const Block& src, int32_t x, int32_t y, double angle, double scale_x,
                 double scale_y, double anchor_x, double anchor_y) {
    const int64_t sheet_w = s.spritesheet->width, sheet_h = s.spritesheet->height;
    // Read nothing outside the sheet: a block starting before it is not
    // drawn, one running past it is sampled only up to its edge.
    if (src.x0 < 0 || src.y0 < 0) return;
    const int64_t uw = std::min(src.ipw, sheet_w - src.x0), vh = std::min(src.iph, sheet_h - src.y0);
    if (uw <= 0 || vh <= 0) return;
    Axis ax, ay;
    if (!make_axis(x, anchor_x, scale_x, src.pw, src.ipw, ax) || !make_axis(y, anchor_y, scale_y, src.ph, src.iph, ay))
        return;
    const double c = cos_turns(angle), sn = sin_turns(angle);
    const double dx = double(x) - s.camera_x - 0.5, dy = double(y) - s.camera_y - 0.5;
    auto corner = [&](double u, double v) { return Corner{c * u - sn * v + dx, sn * u + c * v + dy}; };
    const Corner a = corner(ax.near_centre, ay.far_edge), b = corner(ax.far_edge, ay.far_edge);
    const Corner cc = corner(ax.far_edge, ay.near_centre), d = corner(ax.near_centre, ay.near_centre);
    // Corners in scan order; ties keep the order these steps give.
    const auto [p, q] = a.y <= b.y ? std::pair{a, b} : std::pair{b, a};
    const auto [u, v] = cc.y <= d.y ? std::pair{cc, d} : std::pair{d, cc};
    Corner t0 = p, t1 = q, t2 = u, t3 = v;
    if (u.y < q.y) {
        if (u.y < p.y) {
            t0 = u;
            t2 = p;
        }
        if (v.y < q.y) {
            t1 = v;
            t3 = q;
        }
        if (t2.y <= t1.y) std::swap(t1, t2);
    }
    if (t1.y == t0.y && t1.x == t2.x) std::swap(t2, t3);

    const SpriteBlit blit = begin_sprite_blit();
    const double u_limit = double(uw), v_limit = double(vh);
    const bool b_on_left = t2.x <= t1.x;
    auto scan = [&](double from, double to, Corner ea, Corner fa, Corner eb, Corner fb) {
        const int64_t r0 = first_index(from, s.clip_y0, s.clip_y1), r1 = last_index(to, s.clip_y0, s.clip_y1);
        for (int64_t r = r0; r <= r1; ++r) {
            const double row = double(r);
            const double left = b_on_left ? edge_x(eb, fb, row, true) : edge_x(ea, fa, row, true);
            const double right = b_on_left ? edge_x(ea, fa, row, false) : edge_x(eb, fb, row, false);
            const int64_t c0 = first_index(left + 0.5, s.clip_x0, s.clip_x1);
            const int64_t c1 = last_index(right + 0.25, s.clip_x0, s.clip_x1);
            uint8_t* dst = blit.target + r * blit.target_width;
            const double ry = row - dy;
            for (int64_t px = c0; px <= c1; ++px) {
                const double rx = double(px) - dx;
                const double su = (c * rx + sn * ry) / ax.ex + ax.au + ax.bias;
                const double sv = (c * ry - sn * rx) / ay.ex + ay.au + ay.bias;
                // Tested after truncation: values between -1 and 0 count as 0.
                if (!(su > -1.0 && su < u_limit && sv > -1.0 && sv < v_limit)) continue;
                const int64_t su_i = int64_t(su), sv_i = int64_t(sv);
                blit_sprite_pixel(blit, dst[px], blit.sheet[(src.y0 + sv_i) * blit.sheet_width + src.x0 + su_i], px, r);
            }
        }
    };
    // The row trunc(t2.y) belongs to the second and third bands: it is scanned twice.
    scan(t0.y + 0.5, t1.y - 0.5, t0, t1, t0, t2);
    scan(t1.y + 0.5, t2.y, t1, t3, t0, t2);
    scan(t2.y, t3.y, t1, t3, t2, t3);
}

inline void draw_rotated_sprite(uint32_t n, int32_t x, int32_t y, double angle, double w, double h, double scale_x,
                         double scale_y, double anchor_x, double anchor_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) return;
    const SpriteGrid& grid = s.sprite_grid;
    if (n >= uint32_t(grid.count) || scale_x == 0 || scale_y == 0 || !(w > 0) || !(h > 0)) return;
    const uint32_t columns = uint32_t(grid.columns), rows = uint32_t(grid.rows);
    const uint32_t col = n % columns, row = n / columns;
    // The block stays inside the grid.
    if (col + w > columns) w = double(columns) - col;
    if (row + h > rows) h = double(rows) - row;
    Block src;
    src.x0 = int64_t(col) * grid.cell_width + grid.x_offset;
    src.y0 = int64_t(row) * grid.cell_height + grid.y_offset;
    src.pw = grid.cell_width * w;
    src.ph = grid.cell_height * h;
    src.ipw = int64_t(std::clamp(std::trunc(src.pw), -1.0, 4e18));
    src.iph = int64_t(std::clamp(std::trunc(src.ph), -1.0, 4e18));
    if (angle == 0.0) return ::draw_rotated_sprite(n, x, y, angle, w, h, scale_x, scale_y, anchor_x, anchor_y);
    draw_turned(s, src, x, y, angle, scale_x, scale_y, anchor_x, anchor_y);
}

inline void draw_rotated_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, double angle,
                             double scale_x, double scale_y, double anchor_x, double anchor_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) return;
    const int64_t sheet_w = s.spritesheet->width, sheet_h = s.spritesheet->height;
    int64_t x0 = sx, y0 = sy, w = sw, h = sh;
    if (w < 1 || h < 1 || x0 > sheet_w || y0 > sheet_h || x0 + w < 1 || y0 + h < 1) return;
    if (angle == 0.0) return ::draw_rotated_sheet_part(sx, sy, sw, sh, dx, dy, angle, scale_x, scale_y, anchor_x, anchor_y);
    // Cut the rectangle to the sheet; the anchor moves with a cut on the
    // left or top so that the drawn pixels keep their places.
    const int64_t end_x = x0 + w, end_y = y0 + h;
    if (x0 < 0) {
        anchor_x += double(x0);
        w += x0;
        x0 = 0;
    }
    if (y0 < 0) {
        anchor_y += double(y0);
        h += y0;
        y0 = 0;
    }
    if (end_x > sheet_w) w -= end_x - sheet_w;
    if (end_y > sheet_h) h -= end_y - sheet_h;
    const Block src{x0, y0, double(w), double(h), w, h};
    draw_turned(s, src, dx, dy, angle, scale_x, scale_y, anchor_x, anchor_y);
}

}  // namespace reference_rotated
