// Ovals.
//
// The filled oval is symmetric: rows top + t and bottom − t share the span
// [left + inset, right − inset]. Its insets come from a two-region midpoint
// walk: side rows from the middle outwards (one row per step, the inset
// growing by at most one), then caps from the top down (one column per
// step, at most one row). The walk is followed step by step wherever a row
// it writes may be visible; across the steps in between it jumps, computing
// the state after any number of steps in closed form. A jump is taken only
// while each step is known to move by at most one (the per-step growth of
// the error stays below the gap to the next threshold), which is exactly
// when the closed form and the steps agree. Terms are 128-bit; boxes of up
// to 2^31 pixels a side stay exact.
//
// The outline is the filled oval's pixels that have a horizontal or
// vertical neighbour outside it.
#include <algorithm>
#include <vector>

#include "graphics/shape_writes.h"
#include "graphics/shapes.h"

namespace {

using i128 = __int128;

constexpr int64_t largest_side = int64_t(1) << 31;

// The row offsets t whose insets the caller needs: at most two ranges.
struct Wanted {
    int64_t lo[2];
    int64_t hi[2];

    bool holds(int64_t t) const { return (t >= lo[0] && t <= hi[0]) || (t >= lo[1] && t <= hi[1]); }
    // The largest wanted t' <= t, or -1.
    int64_t at_or_below(int64_t t) const {
        int64_t best = -1;
        for (int k = 0; k < 2; ++k)
            if (lo[k] <= hi[k] && lo[k] <= t) best = std::max(best, std::min(t, hi[k]));
        return best;
    }
    // The smallest wanted t' >= t, or -1.
    int64_t at_or_above(int64_t t) const {
        int64_t best = -1;
        for (int k = 0; k < 2; ++k)
            if (lo[k] <= hi[k] && hi[k] >= t) {
                const int64_t v = std::max(t, lo[k]);
                best = best < 0 ? v : std::min(best, v);
            }
        return best;
    }
    template <typename Fn>
    void each_in(int64_t from, int64_t to, Fn fn) const {
        // The two ranges may overlap: visit each t once.
        int64_t next = from;
        for (int k : {lo[0] <= lo[1] ? 0 : 1, lo[0] <= lo[1] ? 1 : 0}) {
            const int64_t a = std::max({next, from, lo[k]}), b = std::min(to, hi[k]);
            for (int64_t t = a; t <= b; ++t) fn(t);
            if (b >= a) next = b + 1;
        }
    }
};

// The rows of the box the caller needs, with a margin, as row offsets t.
Wanted wanted_rows(const ShapeClip& c, int64_t top, int64_t bottom, int64_t margin) {
    const int64_t last = (bottom - top) / 2;  // the middle row, or the upper of the two
    Wanted w;
    w.lo[0] = std::max<int64_t>(0, c.y0 - margin - top);
    w.hi[0] = std::min(last, c.y1 + margin - top);
    w.lo[1] = std::max<int64_t>(0, bottom - c.y1 - margin);
    w.hi[1] = std::min(last, bottom - c.y0 + margin);
    return w;
}

// Counts the steps j = 0 .. cap − 1 at which a decreasing error stays
// positive: the moves of a no-lag walk after some number of steps.
template <typename Error>
int64_t count_positive(int64_t cap, Error error) {
    if (cap <= 0 || error(0) <= 0) return 0;
    int64_t lo = 0, hi = cap - 1;  // error(lo) > 0
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (error(mid) > 0) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo + 1;
}

// The first i in [0, limit) with bad(i), or limit; bad must be monotone.
template <typename Bad>
int64_t first_bad(int64_t limit, Bad bad) {
    int64_t lo = 0, hi = limit;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (bad(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// Jumps shorter than this are left to the steps.
constexpr int64_t min_jump = 4;

// Walks the filled oval of a W × H box (W, H >= 3) and calls emit(t, inset)
// for every row pair it writes, at least for every wanted t.
template <typename Emit>
void walk_oval(int64_t W, int64_t H, const Wanted& want, Emit emit) {
    const i128 A = i128(W) * W, B = i128(H) * H;
    const int64_t hw = W >> 1, hh = H >> 1;
    const bool odd_w = (W & 1) != 0;
    i128 gx = 2 * i128(W) * B, gy = 0, ex = -i128(W - 1) * B, ey = 0, dy = A, q = B;
    int64_t t = hh - 1, u = 0, rest = 0;
    bool ok = false;

    enum class Next { side_rows, columns, caps };
    Next next;
    if (H & 1) {
        emit(hh, 0);
        dy = 3 * A;
        gy = 4 * A;
        ey = 2 * A;
        if (ey + ex >= 1) {
            gx -= 4 * B;
            if (gy <= gx && t > 0) {
                if (hw == 1) {
                    rest = t;
                    next = Next::columns;
                } else {
                    ey = 2 * A + 2 * ex;
                    ex += 2 * B;
                    u = 1;
                    next = Next::side_rows;
                }
            } else {
                rest = t;
                u = 0;
                next = hw > 1 || t <= 0 ? Next::caps : Next::columns;
            }
        } else if (gy <= gx && t > 0) {
            next = Next::side_rows;
        } else {
            rest = t;
            next = Next::caps;
        }
    } else if (gy <= gx && t > 0) {
        next = Next::side_rows;
    } else {
        rest = t;
        next = Next::caps;
    }

    if (next == Next::side_rows) {
        dy = 2 * dy;
        bool may_jump = true;
        for (;;) {
            if (may_jump && !want.holds(t) && ey + ex <= 0) {
                // After step i (from here) with j moves of the inset so far,
                // the error the step tests.
                auto error = [&](int64_t i, int64_t j) {
                    return ey + i128(i + 1) * dy + 2 * A * i128(i) * (i + 1) + i128(2 * j + 1) * ex +
                           2 * B * i128(j) * j;
                };
                const int64_t cap = hw - u;
                auto moves = [&](int64_t i) {
                    return i < 0 ? 0 : count_positive(cap, [&](int64_t j) { return error(i, j); });
                };
                // No lag at step i: its growth fits below the next threshold gap.
                auto safe = [&](int64_t i) { return dy + 4 * A * i <= -2 * ex - 2 * B * (2 * i128(moves(i - 1)) + 1); };
                auto leaves = [&](int64_t i) {
                    const int64_t k = moves(i);
                    return gx - 4 * B * k < gy + 4 * A * i128(i + 1) || t - i - 1 <= 0 || u + k >= hw;
                };
                if (!safe(0)) may_jump = false;
                const int64_t wanted_t = want.at_or_below(t);
                const int64_t limit = wanted_t < 0 ? t : t - wanted_t;
                const int64_t d = may_jump ? first_bad(limit, [&](int64_t i) { return !safe(i) || leaves(i); }) : 0;
                if (d >= min_jump) {
                    const int64_t k = moves(d - 1);
                    ey += i128(d) * dy + 2 * A * i128(d) * (d - 1) + 2 * i128(k) * ex + 2 * B * i128(k) * (k - 1);
                    ex += 2 * B * k;
                    gx -= 4 * B * k;
                    gy += 4 * A * d;
                    dy += 4 * A * d;
                    t -= d;
                    u += k;
                }
            }
            emit(t, u);
            gy += 4 * A;
            ey += dy;
            t -= 1;
            int64_t u2 = u;
            if (ey + ex > 0) {
                gx -= 4 * B;
                ey += 2 * ex;
                ex += 2 * B;
                u2 = u + 1;
            }
            if (gx < gy || t <= 0) {
                rest = t;
                next = u2 < hw || t <= 0 ? Next::caps : Next::columns;
                break;
            }
            dy += 4 * A;
            u = u2;
            if (u >= hw) {
                rest = t;
                next = Next::columns;
                break;
            }
        }
    }

    i128 e = -i128(H - 1) * A, g = 0;
    int64_t s = 0;
    if (next == Next::columns) {
        want.each_in(1, rest, [&](int64_t row) { emit(row, odd_w ? hw : hw - 1); });
        u = hw - 1;
        rest = 0;
        ok = true;
    } else {
        ok = u <= hw - 1;
    }
    if (odd_w) {
        g = 2 * B;
        q = 3 * B;
        if (2 * B + e >= 1) {
            emit(0, hw);
            s = 1;
            g = 2 * B + 2 * e;
            e += 2 * A;
            ok = ok && rest > 0;
        }
    }
    int64_t m = hw - 1;
    if (m == 0 || !ok) return;
    q = 2 * q;
    bool may_jump = true;
    do {
        const int64_t wanted_s = want.at_or_above(s);
        if (wanted_s < 0) return;  // nothing further is needed
        if (may_jump && g + e <= 0 && m > min_jump) {
            auto error = [&](int64_t i, int64_t j) {
                return g + i128(i + 1) * q + 2 * B * i128(i) * (i + 1) + i128(2 * j + 1) * e + 2 * A * i128(j) * j;
            };
            const int64_t cap = rest - s + 1;
            auto rows = [&](int64_t i) {
                return i < 0 ? 0 : count_positive(cap, [&](int64_t j) { return error(i, j); });
            };
            auto safe = [&](int64_t i) { return q + 4 * B * i <= -2 * e - 2 * A * (2 * i128(rows(i - 1)) + 1); };
            // Stops before the step that writes the next wanted row.
            auto stops = [&](int64_t i) {
                const int64_t k = rows(i);
                return u > m - i - 1 || s + k > rest || s + k > wanted_s;
            };
            if (!safe(0)) may_jump = false;
            // The step at m = 1 always writes: leave it to the steps.
            const int64_t d = may_jump ? first_bad(m - 1, [&](int64_t i) { return !safe(i) || stops(i); }) : 0;
            if (d >= min_jump) {
                const int64_t k = rows(d - 1);
                g += i128(d) * q + 2 * B * i128(d) * (d - 1) + 2 * i128(k) * e + 2 * A * i128(k) * (k - 1);
                e += 2 * A * k;
                q += 4 * B * d;
                m -= d;
                s += k;
            }
        }
        g += q;
        if (e + g > 0 || m == 1) {
            emit(s, m);
            s += 1;
            g += 2 * e;
            e += 2 * A;
        }
        q += 4 * B;
        m -= 1;
    } while (m != 0 && u <= m && s <= rest);
}

struct OvalBox {
    int64_t left, top, right, bottom;
};

// False when nothing is drawn.
bool oval_box(const DrawState& s, const ShapeClip& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, OvalBox& b) {
    const int64_t ax = int64_t(x0) - s.camera_x, ay = int64_t(y0) - s.camera_y;
    const int64_t bx = int64_t(x1) - s.camera_x, by = int64_t(y1) - s.camera_y;
    b = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    return !c.misses(b.left, b.top, b.right, b.bottom);
}

// Beyond this size the walk's terms would leave 128 bits: such ovals are
// not drawn.
bool walkable(int64_t W, int64_t H) { return W <= largest_side && H <= largest_side; }

// The filled oval's insets for the wanted rows, -1 where a row is empty.
struct OvalRows {
    Wanted want;
    std::vector<int64_t> inset[2];

    int64_t* slot(int64_t t) {
        for (int k = 0; k < 2; ++k)
            if (t >= want.lo[k] && t <= want.hi[k]) return &inset[k][size_t(t - want.lo[k])];
        return nullptr;
    }
};

// Insets of the filled oval over the wanted rows.
void oval_rows(int64_t W, int64_t H, OvalRows& rows) {
    for (int k = 0; k < 2; ++k)
        rows.inset[k].assign(size_t(std::max<int64_t>(0, rows.want.hi[k] - rows.want.lo[k] + 1)), -1);
    auto emit = [&](int64_t t, int64_t inset) {
        // Both ranges may hold the same t.
        for (int k = 0; k < 2; ++k)
            if (t >= rows.want.lo[k] && t <= rows.want.hi[k]) rows.inset[k][size_t(t - rows.want.lo[k])] = inset;
    };
    if (W < 3 || H < 3) {
        rows.want.each_in(0, (H - 1) / 2, [&](int64_t t) { emit(t, 0); });
    } else if (W == 3 && H == 3) {
        // The steps leave the top and bottom rows empty here; the oval of a
        // 3 × 3 box is the plus sign.
        emit(0, 1);
        emit(1, 0);
    } else if (walkable(W, H)) {
        walk_oval(W, H, rows.want, emit);
    }
}

}  // namespace

void fill_oval(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    OvalBox b;
    if (!oval_box(s, c, x0, y0, x1, y1, b)) return;
    const int64_t W = b.right - b.left + 1, H = b.bottom - b.top + 1;
    auto emit = [&](int64_t t, int64_t inset) {
        clip_span(c, b.top + t, b.left + inset, b.right - inset);
        if (b.bottom - t != b.top + t) clip_span(c, b.bottom - t, b.left + inset, b.right - inset);
    };
    const Wanted want = wanted_rows(c, b.top, b.bottom, 0);
    if (W < 3 || H < 3) {
        want.each_in(0, (H - 1) / 2, [&](int64_t t) { emit(t, 0); });
    } else if (W == 3 && H == 3) {
        emit(0, 1);
        emit(1, 0);
    } else if (walkable(W, H)) {
        walk_oval(W, H, want, emit);
    }
}

void fill_oval_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors) {
    set_colors_packed(colors);
    fill_oval(x0, y0, x1, y1);
}

void draw_oval(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const DrawState& s = *current_state();
    const ShapeClip c = shape_clip(s);
    OvalBox b;
    if (!oval_box(s, c, x0, y0, x1, y1, b)) return;
    const int64_t W = b.right - b.left + 1, H = b.bottom - b.top + 1;
    if (W < 3 || H < 3) {
        // Too thin for a hole: the whole box, like the filled one.
        fill_oval(x0, y0, x1, y1);
        return;
    }
    static OvalRows rows;
    rows.want = wanted_rows(c, b.top, b.bottom, 1);
    oval_rows(W, H, rows);
    // The span of row y as [l, r]; an empty row gives l > r far enough
    // apart that no hole can form under or over it.
    auto span_of = [&](int64_t y, int64_t& l, int64_t& r) {
        l = INT64_MAX / 4;
        r = INT64_MIN / 4;
        if (y < b.top || y > b.bottom) return;
        const int64_t* inset = rows.slot(std::min(y - b.top, b.bottom - y));
        if (!inset || *inset < 0) return;
        l = b.left + *inset;
        r = b.right - *inset;
    };
    for (int64_t y = std::max(b.top, c.y0); y <= std::min(b.bottom, c.y1); ++y) {
        int64_t l, r, lu, ru, ld, rd;
        span_of(y, l, r);
        if (l > r) continue;
        span_of(y - 1, lu, ru);
        span_of(y + 1, ld, rd);
        // Pixels whose four neighbours are all inside are left out.
        const int64_t hole_l = std::max({l + 1, lu, ld}), hole_r = std::min({r - 1, ru, rd});
        if (hole_l > hole_r) {
            clip_span(c, y, l, r);
        } else {
            clip_span(c, y, l, hole_l - 1);
            clip_span(c, y, hole_r + 1, r);
        }
    }
}

void draw_oval_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colors) {
    set_colors_packed(colors);
    draw_oval(x0, y0, x1, y1);
}
