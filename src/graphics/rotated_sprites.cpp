// Rotated and scaled sprites.
//
// The drawing scans the rows and columns of the turned quad (inside the
// clip) and, for each pixel centre, turns back into the source:
//   u = trunc(lu / ex + au + 0.25 / |ex|)
// where lu is the centre's offset from the anchor along the source's
// x axis. The quad's local extents and that sampling come from one
// footprint: the pixels the unturned copy covers (its left column at
// trunc(x − anchor × |scale|), trunc(size × |scale|) columns wide), with ex
// that footprint's width per source pixel. At scale ±1 with a whole anchor
// this is exactly u = trunc(lu / scale + anchor + 0.25), and at other scales
// or anchors the quad and the sampling still agree pixel for pixel.
//
// That division form decides every pixel. Along a row, though, it is a
// linear function of the column, so each axis runs as a 32.32 fixed-point
// sum stepped once per pixel, with a bound on how far that sum can stray
// from the division form. While the sum is further than the bound from a
// whole number, its floor is the one the division form gives, and so are
// the range tests and the truncation; within the bound (rarely), or on rows
// where the bound or the values grow too large, the pixel takes the
// division form itself.
#include "graphics/rotated_sprites.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"
#include "core/math.h"
#include "graphics/draw_state.h"
#include "graphics/sprite_ink.h"
#include "graphics/sprites.h"
#include "graphics/surfaces.h"

namespace {

const char* const no_sheet = "Attempt to draw from inexistent spritesheet.";

int32_t to_i32(double v) { return math_trunc32(v); }

int32_t clamp_i32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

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
bool make_axis(int64_t at, double anchor, double scale, double p, int64_t ip, Axis& axis) {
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

// One axis of the sampling: w = s + 1, where s is the division form's
// value, is k·rx + l·ry + base in exact arithmetic. Each row runs w in 32.32
// fixed point from its first column; while w stays further than tol from a
// whole number, its floor f decides as the division form would: f in
// [0, size] samples index max(f − 1, 0), anything else nothing.
struct AxisRun {
    double k, l, base;
    int64_t step;   // k in units of 2^-32, truncated
    uint32_t tol;   // in units of 2^-32
};

// terms: a bound on the two products the division form adds up, over every
// pixel the draw can reach; columns: on the length of a row. False when w
// could leave the fixed point's range or the tolerance grow too large.
bool make_run(double k, double l, double ex, double au, double bias, double terms, double columns, AxisRun& run) {
    const double magnitude = terms / std::fabs(ex) * (1 + 0x1p-40) + std::fabs(au) + std::fabs(bias);
    // The division form strays from the exact value by a few roundings of
    // the magnitude, and so does a row's start (2^-18 of it in these units
    // at most; 2^-14 is taken); the start and each step lose a unit to
    // truncation, and each step carries the rounding of k.
    const double err = (magnitude + 2) * 0x1p-14 + 4 + columns * (2 + std::fabs(k) * 0x1p-20);
    if (!(magnitude < 0x1p29 && std::fabs(k) < 0x1p29 && err < 0x1p27)) return false;
    run = {k, l, au + bias + 1.0, int64_t(k * 0x1p32), uint32_t(err * 2) + 4};
    return true;
}

// What the sampling of a turned draw needs.
struct Sampler {
    double c, sn;   // cosine and sine of the turn
    double dx, dy;  // the anchor's target position less half a pixel
    Axis ax, ay;
    int64_t uw, vh;         // the sampled source size
    const uint8_t* origin;  // the block's top left sheet pixel
    int64_t sheet_width;
    bool runs;  // false: every pixel takes the division form
    AxisRun u, v;
};

// The division form: whether target pixel (px, row) samples, and where.
inline bool sample_exact(const Sampler& m, double ry, int64_t px, int64_t& u, int64_t& v) {
    const double rx = double(px) - m.dx;
    const double su = (m.c * rx + m.sn * ry) / m.ax.ex + m.ax.au + m.ax.bias;
    const double sv = (m.c * ry - m.sn * rx) / m.ay.ex + m.ay.au + m.ay.bias;
    // Tested after truncation: values between -1 and 0 count as 0.
    if (!(su > -1.0 && su < double(m.uw) && sv > -1.0 && sv < double(m.vh))) return false;
    u = int64_t(su);
    v = int64_t(sv);
    return true;
}

inline int64_t run_start(const AxisRun& a, double rx, double ry) {
    return int64_t((a.k * rx + (a.l * ry + a.base)) * 0x1p32);
}

// True when w lies within tol of a whole number.
inline bool near_whole(int64_t w, uint32_t tol) { return uint32_t(uint32_t(w) + tol) < 2 * tol; }

// Columns c0 to c1 of target row r. plain: no pattern and no blend, so a
// pixel is one lookup.
template <bool plain>
void sample_row(const Sampler& m, const SpriteBlit& b, int64_t r, int64_t c0, int64_t c1) {
    uint8_t* dst = b.target + r * b.target_width;
    const double ry = double(r) - m.dy;
    auto exact = [&](int64_t px) {
        int64_t u, v;
        if (sample_exact(m, ry, px, u, v)) blit_sprite_pixel(b, dst[px], m.origin[v * m.sheet_width + u], px, r);
    };
    if (!m.runs) {
        for (int64_t px = c0; px <= c1; ++px) exact(px);
        return;
    }
    // Locals: the byte stores below could otherwise alias every field.
    const double rx0 = double(c0) - m.dx;
    int64_t wu = run_start(m.u, rx0, ry), wv = run_start(m.v, rx0, ry);
    const int64_t step_u = m.u.step, step_v = m.v.step, uw = m.uw, vh = m.vh, stride = m.sheet_width;
    const uint32_t tol_u = m.u.tol, tol_v = m.v.tol;
    const uint8_t* origin = m.origin;
    const uint16_t* ink = b.ink->ink1;
    for (int64_t px = c0; px <= c1; ++px, wu += step_u, wv += step_v) {
        if (near_whole(wu, tol_u) | near_whole(wv, tol_v)) {
            exact(px);
            continue;
        }
        const int64_t fu = wu >> 32, fv = wv >> 32;
        const bool inside = (uint64_t(fu) <= uint64_t(uw)) & (uint64_t(fv) <= uint64_t(vh));
        const int64_t at = (fv - (fv > 0)) * stride + fu - (fu > 0);
        if (plain) {
            // Selects, not branches: pixels past the source's edges and
            // transparent ones come in no predictable order. Past the edges
            // the block's first pixel is read and left unused.
            const uint16_t v = ink[origin[inside ? at : 0]];
            dst[px] = (v & ink_skip) || !inside ? dst[px] : uint8_t(v);
        } else if (inside) {
            blit_sprite_pixel(b, dst[px], origin[at], px, r);
        }
    }
}

struct Corner {
    double x, y;
};

// The x of the edge e→f on row r. An edge without height (quarter turns)
// stands for its whole extent: the bound on that side of it.
double edge_x(Corner e, Corner f, double r, bool left) {
    if (f.y == e.y) return left ? std::min(e.x, f.x) : std::max(e.x, f.x);
    return e.x + (f.x - e.x) * (r - e.y) / (f.y - e.y);
}

// trunc(v) limited to [lo, hi + 1] as a first index, or [lo − 1, hi] as a
// last one; NaN gives an empty range.
int64_t first_index(double v, int64_t lo, int64_t hi) {
    const double t = std::trunc(v);
    if (!(t <= double(hi))) return hi + 1;
    return t < double(lo) ? lo : int64_t(t);
}
int64_t last_index(double v, int64_t lo, int64_t hi) {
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

void draw_turned(const DrawState& s, const Block& src, int32_t x, int32_t y, double angle, double scale_x,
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
    // Every drawn pixel lies in the clip: the runs' bounds hold over it.
    const double reach_x = std::max(std::fabs(s.clip_x0 - dx), std::fabs(s.clip_x1 - dx));
    const double reach_y = std::max(std::fabs(s.clip_y0 - dy), std::fabs(s.clip_y1 - dy));
    // An empty clip (its right edge left of its left one) has no columns.
    const double columns = std::max(0.0, double(s.clip_x1) - double(s.clip_x0) + 1);
    const double ac = std::fabs(c), as = std::fabs(sn);
    Sampler m{c, sn, dx, dy, ax, ay, uw, vh, blit.sheet + src.y0 * blit.sheet_width + src.x0, blit.sheet_width, false,
              {}, {}};
    m.runs = make_run(c / ax.ex, sn / ax.ex, ax.ex, ax.au, ax.bias, ac * reach_x + as * reach_y, columns, m.u) &&
             make_run(-sn / ay.ex, c / ay.ex, ay.ex, ay.au, ay.bias, ac * reach_y + as * reach_x, columns, m.v);
    const bool b_on_left = t2.x <= t1.x;
    auto scan = [&](double from, double to, Corner ea, Corner fa, Corner eb, Corner fb) {
        const int64_t r0 = first_index(from, s.clip_y0, s.clip_y1), r1 = last_index(to, s.clip_y0, s.clip_y1);
        const bool plain = !blit.ink->patterned && !blit.blend;
        for (int64_t r = r0; r <= r1; ++r) {
            const double row = double(r);
            const double left = b_on_left ? edge_x(eb, fb, row, true) : edge_x(ea, fa, row, true);
            const double right = b_on_left ? edge_x(ea, fa, row, false) : edge_x(eb, fb, row, false);
            const int64_t c0 = first_index(left + 0.5, s.clip_x0, s.clip_x1);
            const int64_t c1 = last_index(right + 0.25, s.clip_x0, s.clip_x1);
            if (plain) {
                sample_row<true>(m, blit, r, c0, c1);
            } else {
                sample_row<false>(m, blit, r, c0, c1);
            }
        }
    };
    // The row trunc(t2.y) belongs to the second and third bands: it is scanned twice.
    scan(t0.y + 0.5, t1.y - 0.5, t0, t1, t0, t2);
    scan(t1.y + 0.5, t2.y, t1, t3, t0, t2);
    scan(t2.y, t3.y, t1, t3, t2, t3);
}

// At angle 0: the stretched copy, placed and sized as the unturned footprint.
void draw_unturned(int64_t sx, int64_t sy, int64_t sw, int64_t sh, int32_t x, int32_t y, double pw, double ph,
                   double scale_x, double scale_y, double anchor_x, double anchor_y) {
    draw_sheet_part_stretched(clamp_i32(sx), clamp_i32(sy), clamp_i32(sw), clamp_i32(sh),
                              to_i32(double(x) - anchor_x * scale_x), to_i32(double(y) - anchor_y * scale_y),
                              to_i32(pw * scale_x), to_i32(ph * scale_y));
}

}  // namespace

void draw_rotated_sprite(uint32_t n, int32_t x, int32_t y, double angle, double w, double h, double scale_x,
                         double scale_y, double anchor_x, double anchor_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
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
    if (angle == 0.0) {
        draw_unturned(src.x0, src.y0, src.ipw, src.iph, x, y, src.pw, src.ph, scale_x, scale_y, anchor_x, anchor_y);
        return;
    }
    draw_turned(s, src, x, y, angle, scale_x, scale_y, anchor_x, anchor_y);
}

void draw_rotated_sprite_centered(uint32_t n, int32_t x, int32_t y, double angle, double w, double h, double scale_x,
                                  double scale_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    draw_rotated_sprite(n, x, y, angle, w, h, scale_x, scale_y, 0.5 * s.sprite_grid.cell_width * w,
                        0.5 * s.sprite_grid.cell_height * h);
}

void draw_rotated_sheet_part(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, double angle,
                             double scale_x, double scale_y, double anchor_x, double anchor_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    const int64_t sheet_w = s.spritesheet->width, sheet_h = s.spritesheet->height;
    int64_t x0 = sx, y0 = sy, w = sw, h = sh;
    if (w < 1 || h < 1 || x0 > sheet_w || y0 > sheet_h || x0 + w < 1 || y0 + h < 1) return;
    if (angle == 0.0) {
        draw_unturned(x0, y0, w, h, dx, dy, double(w), double(h), scale_x, scale_y, anchor_x, anchor_y);
        return;
    }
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

void draw_rotated_sheet_part_centered(int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                                      double angle, double scale_x, double scale_y) {
    const DrawState& s = *current_state();
    if (!s.spritesheet) {
        log_warning(no_sheet);
        return;
    }
    draw_rotated_sheet_part(sx, sy, sw, sh, dx, dy, angle, scale_x, scale_y, 0.5 * sw, 0.5 * sh);
}
