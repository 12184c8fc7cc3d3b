// A slow reference of the shape rasterizers: every step written out
// literally, one pixel or one span at a time, counting how often each pixel
// is written. The engine's shapes (which jump over invisible steps and work
// out whole rows directly) must give the same counts.
//
// Coordinates here have the camera already subtracted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace ref {

using i128 = __int128;

// Pixels are counted rather than coloured, so a pixel written twice shows as 2. The drawing
// methods test against the clip alone and not against width and height, so the clip must stay
// within the canvas or the index y * width + x leaves the vector.
struct Canvas {
    int64_t width, height;
    int64_t cx0, cx1, cy0, cy1;  // clip, inclusive
    std::vector<int> count;

    // The clip starts as the whole canvas; its bounds are inclusive, hence w - 1 and h - 1.
    Canvas(int64_t w, int64_t h) : width(w), height(h), cx0(0), cx1(w - 1), cy0(0), cy1(h - 1), count(size_t(w * h)) {}

    bool inside(int64_t x, int64_t y) const { return x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1; }
    // Expects a sorted box (l <= r, t <= b) and is true only when no pixel of it can be in the
    // clip; a box sharing just one row or column with the clip still goes on to be drawn.
    bool misses(int64_t l, int64_t t, int64_t r, int64_t b) const { return r < cx0 || l > cx1 || b < cy0 || t > cy1; }
    void point(int64_t x, int64_t y) {
        if (inside(x, y)) ++count[size_t(y * width + x)];
    }
    // Both ends are inclusive and are not swapped: a > b writes nothing. The shapes rely on this
    // for parts that shrink away, such as the sides of a rectangle two rows high.
    void span(int64_t y, int64_t a, int64_t b) {
        if (y < cy0 || y > cy1) return;
        for (int64_t x = std::max(a, cx0); x <= std::min(b, cx1); ++x) ++count[size_t(y * width + x)];
    }
    void column(int64_t x, int64_t a, int64_t b) {
        if (x < cx0 || x > cx1) return;
        for (int64_t y = std::max(a, cy0); y <= std::min(b, cy1); ++y) ++count[size_t(y * width + x)];
    }
};

// --- rectangles and lines ----------------------------------------------------

inline void fill_rect(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t l = std::max(std::min(x0, x1), c.cx0), r = std::min(std::max(x0, x1), c.cx1);
    const int64_t t = std::max(std::min(y0, y1), c.cy0), b = std::min(std::max(y0, y1), c.cy1);
    for (int64_t y = t; y <= b; ++y) c.span(y, l, r);
}

// The two rows take the corners and the columns run from t + 1 to b - 1, so a corner is counted
// once. A box one row high still gets both of its rows, t and b being the same, so its pixels
// count 2; a box one column wide likewise gets its column twice between the end rows.
inline void draw_rect(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int64_t l = std::min(x0, x1), r = std::max(x0, x1), t = std::min(y0, y1), b = std::max(y0, y1);
    if (c.misses(l, t, r, b)) return;
    const int64_t hl = std::max(l, c.cx0), hr = std::min(r, c.cx1);
    if (t >= c.cy0) c.span(t, hl, hr);
    if (b <= c.cy1) c.span(b, hl, hr);
    const int64_t vt = std::max(t + 1, c.cy0), vb = std::min(b - 1, c.cy1);
    if (l >= c.cx0) c.column(l, vt, vb);
    if (r <= c.cx1) c.column(r, vt, vb);
}

// The cases are tried in order: vertical (a single point included), horizontal, exact diagonal,
// then the general error walk. By the time the walk is reached adx and ady differ and neither is
// 0.
inline void line(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (c.misses(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1))) return;
    if (x0 == x1) {
        if (x0 >= c.cx0 && x0 <= c.cx1) c.column(x0, std::max(std::min(y0, y1), c.cy0), std::min(std::max(y0, y1), c.cy1));
        return;
    }
    if (y0 == y1) {
        if (y0 >= c.cy0 && y0 <= c.cy1) c.span(y0, std::max(std::min(x0, x1), c.cx0), std::min(std::max(x0, x1), c.cx1));
        return;
    }
    if (x1 - x0 == y1 - y0 || x1 - x0 == y0 - y1) {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t sy = y1 > y0 ? 1 : -1;
        for (int64_t x = x0, y = y0; x <= x1; ++x, y += sy) c.point(x, y);
        return;
    }
    const int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1, ady = y1 > y0 ? y1 - y0 : y0 - y1;
    if (adx > ady) {
        // Walking from the smaller x, whichever end was given first, makes a line and its reverse
        // write the same pixels; the rounding of err would otherwise depend on the direction.
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t sy = y1 < y0 ? -1 : 1;
        // Starting at half of adx centres the steps. For (0,0) to (4,1) err starts at 2 and
        // reaches 4 after the pixel at x = 1, so y is 0 for x = 0 and 1, and 1 for x = 2 to 4.
        int64_t err = adx >> 1, y = y0;
        for (int64_t x = x0; x <= x1; ++x) {
            c.point(x, y);
            err += ady;
            if (err >= adx) {
                err -= adx;
                y += sy;
            }
        }
    } else {
        // The same walk with the axes exchanged: one pixel per row, from the smaller y down, with
        // x moving when err reaches ady.
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int64_t sx = x1 < x0 ? -1 : 1;
        int64_t err = ady >> 1, x = x0;
        for (int64_t y = y0; y <= y1; ++y) {
            c.point(x, y);
            err += adx;
            if (err >= ady) {
                err -= ady;
                x += sx;
            }
        }
    }
}

// --- circles -------------------------------------------------------------------

inline int64_t diameter(double r) {
    // Circles are measured by their truncated diameter, so half radii count: 2.5 gives 5. The
    // negated test also rejects NaN. A radius between -0.5 and 0 truncates to 0 and so is a
    // one-pixel circle; lower ones come out negative and the callers draw nothing.
    const double d = 2.0 * r;
    if (!(d >= -2147483648.0 && d < 2147483648.0)) return -1;
    return int64_t(d);
}

// A circle is d + 1 pixels across. An even d is centred on the pixel (cx, cy); an odd d has its
// centre between pixels, so the left and upper halves are shifted by one: d = 5 covers cx - 3 to
// cx + 2.
inline void fill_circle(Canvas& c, int64_t cx, int64_t cy, double r) {
    const int64_t d = diameter(r);
    if (d < 0) return;
    const int64_t R = d >> 1;
    if (d % 2 == 0) {
        c.span(cy, cx - R, cx + R);
        if (R == 0) return;
        if (R == 1) {
            c.point(cx, cy - 1);
            c.point(cx, cy + 1);
            return;
        }
        // a is the half width at row offset b, and the two are exchanged for the other octants.
        // err follows the change in a² + b²: 2b + 1 for a step of b, and k - C, which equals -(2a
        // + 1) with the new a, for a step of a. For R = 2, err goes from 0 to 3, so the rows at
        // offsets 0, 1 and 2 have half widths 2, 2 and 1.
        int64_t a = R, b = 1, err = 4 - 2 * R, k = 1;
        const int64_t C = 2 * R + 2;
        do {
            c.span(cy + b, cx - a, cx + a);
            c.span(cy - b, cx - a, cx + a);
            err += 2 * b + 1;
            if (err < 0) {
                b += 1;
            } else {
                // The rows at offset a are written only when a is about to shrink, with b at its
                // widest for them. Writing them at each step would count their pixels several
                // times.
                c.span(cy + a, cx - b, cx + b);
                c.span(cy - a, cx - b, cx + b);
                k += 2;
                a -= 1;
                b += 1;
                err += k - C;
            }
        } while (!(a <= b));
        // When the two walks meet on the diagonal, neither has written this pair of rows yet. If a
        // has passed below b, every row is already done.
        if (a == b) {
            c.span(cy + b, cx - b, cx + b);
            c.span(cy - b, cx - b, cx + b);
        }
        return;
    }
    int64_t a = R, b = 0, err = 1 - 2 * R, k = 1;
    const int64_t C = 2 * R + 2;
    // With R = 0 (d = 1) the loop must be skipped: a == b == 0 below then writes the whole circle,
    // a block of 2 by 2 pixels.
    if (R > 0) {
        do {
            c.span(cy + b, cx - 1 - a, cx + a);
            c.span(cy - 1 - b, cx - 1 - a, cx + a);
            err += 2 * b + 1;
            if (err < 0) {
                b += 1;
            } else {
                c.span(cy + a, cx - 1 - b, cx + b);
                c.span(cy - 1 - a, cx - 1 - b, cx + b);
                k += 2;
                a -= 1;
                b += 1;
                err += k - C;
            }
        } while (!(a <= b));
    }
    if (a == b) {
        c.span(cy + b, cx - 1 - b, cx + b);
        c.span(cy - 1 - b, cx - 1 - b, cx + b);
    }
}

// The outline follows the same a, b and err as fill_circle but writes eight mirrored points at
// each step, since each new b is a new pixel.
inline void draw_circle(Canvas& c, int64_t cx, int64_t cy, double r) {
    const int64_t d = diameter(r);
    if (d < 0) return;
    const int64_t R = d >> 1;
    if (d % 2 == 0) {
        // These four points coincide when R is 0, so that one pixel counts 4. With R = 1 the top
        // and bottom points are written again below and count 2.
        c.point(cx + R, cy);
        c.point(cx - R, cy);
        c.point(cx, cy - R);
        c.point(cx, cy + R);
        if (R == 0) return;
        if (R == 1) {
            c.point(cx, cy - 1);
            c.point(cx, cy + 1);
            return;
        }
        int64_t a = R, b = 1, err = 4 - 2 * R, k = 1;
        const int64_t C = 2 * R + 2;
        do {
            c.point(cx + a, cy + b);
            c.point(cx - a, cy + b);
            c.point(cx + a, cy - b);
            c.point(cx - a, cy - b);
            c.point(cx + b, cy + a);
            c.point(cx - b, cy + a);
            c.point(cx + b, cy - a);
            c.point(cx - b, cy - a);
            err += 2 * b + 1;
            b += 1;
            if (err >= 0) {
                k += 2;
                a -= 1;
                err += k - C;
            }
        } while (!(a <= b));
        if (a == b) {
            c.point(cx + b, cy + b);
            c.point(cx - b, cy + b);
            c.point(cx + b, cy - b);
            c.point(cx - b, cy - b);
        }
        return;
    }
    int64_t a = R, b = 0, err = 1 - 2 * R, k = 1;
    const int64_t C = 2 * R + 2;
    if (R > 0) {
        do {
            c.point(cx + a, cy + b);
            c.point(cx - 1 - a, cy + b);
            c.point(cx + a, cy - 1 - b);
            c.point(cx - 1 - a, cy - 1 - b);
            c.point(cx + b, cy + a);
            c.point(cx - 1 - b, cy + a);
            c.point(cx + b, cy - 1 - a);
            c.point(cx - 1 - b, cy - 1 - a);
            err += 2 * b + 1;
            b += 1;
            if (err >= 0) {
                k += 2;
                a -= 1;
                err += k - C;
            }
        } while (!(a <= b));
    }
    // On the diagonal the eight mirrored points fall together in pairs, so only four are written.
    if (a == b) {
        c.point(cx + b, cy + b);
        c.point(cx - 1 - b, cy + b);
        c.point(cx + b, cy - 1 - b);
        c.point(cx - 1 - b, cy - 1 - b);
    }
}

// --- rounded rectangles ------------------------------------------------------------

struct RoundBox {
    // When drawn is false the other fields must not be used for drawing. The sides are inclusive,
    // and rr is the side of the square block each corner takes up, one more than the radius unless
    // the box limits it.
    bool drawn;
    int64_t left, top, right, bottom, rr;
};

inline RoundBox round_box(const Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, int64_t r) {
    if (w == 0 || h == 0) return {false, 0, 0, 0, 0, 0};
    // A negative size extends left or up from x, y and keeps that pixel: x = 10, w = -3 covers 8
    // to 10.
    const int64_t x1 = w > 0 ? x + w - 1 : x + w + 1, y1 = h > 0 ? y + h - 1 : y + h + 1;
    RoundBox b{true, std::min(x, x1), std::min(y, y1), std::max(x, x1), std::max(y, y1), 0};
    if (c.misses(b.left, b.top, b.right, b.bottom)) b.drawn = false;
    // right - left is the width less one, so halving it leaves at least one column between the
    // corner blocks: a width of 7 allows 3 and leaves 1. The height works the same way.
    b.rr = std::min({r + 1, (b.right - b.left) >> 1, (b.bottom - b.top) >> 1});
    return b;
}

// The box is split into full middle rows, the middle parts of the top and bottom rows, and four
// corner blocks. These do not overlap, so each pixel is counted once.
inline void fill_round_rect(Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, int64_t r) {
    const RoundBox bx = round_box(c, x, y, w, h, r);
    if (!bx.drawn) return;
    const int64_t rr = bx.rr;
    for (int64_t row = bx.top + rr; row <= bx.bottom - rr; ++row) c.span(row, bx.left, bx.right);
    // A box one or two pixels wide or high has rr = 0 and is complete after the full rows. Going
    // on would start the corner walk with a = -1, which the a != 0 test lets through.
    if (rr <= 0) return;
    for (int64_t i = 0; i <= rr - 1; ++i) {
        c.span(bx.top + i, bx.left + rr, bx.right - rr);
        c.span(bx.bottom - i, bx.left + rr, bx.right - rr);
    }
    const int64_t L = bx.left + rr - 1, Rx = bx.right - rr + 1, T = bx.top + rr - 1, B = bx.bottom - rr + 1;
    // This is fill_circle's even case for radius rr with a and b each held one lower, hence 2b + 3
    // in place of 2b + 1. With rr = 3 the corner rows are 3, 2 and 1 pixels wide going outwards;
    // with rr = 1 the corner is one filled pixel and the shape a plain rectangle.
    int64_t a = rr - 1, b = 0, k = 1, err = 4 - 2 * rr;
    const int64_t C = 2 * rr + 2;
    if (a != 0) {
        do {
            c.span(B + b, L - a, L);
            c.span(B + b, Rx, Rx + a);
            c.span(T - b, L - a, L);
            c.span(T - b, Rx, Rx + a);
            err += 2 * b + 3;
            if (err < 0) {
                b += 1;
            } else {
                c.span(B + a, L - b, L);
                c.span(B + a, Rx, Rx + b);
                c.span(T - a, L - b, L);
                c.span(T - a, Rx, Rx + b);
                k += 2;
                a -= 1;
                b += 1;
                err += k - C;
            }
        } while (!(b >= a));
    }
    if (a == b) {
        c.span(B + b, L - a, L);
        c.span(B + b, Rx, Rx + a);
        c.span(T - b, L - a, L);
        c.span(T - b, Rx, Rx + a);
    }
}

// The straight sides stop where the corner blocks begin. With rr = 0 there are no corner blocks:
// the columns and rows both run the full length, so the corner pixels are counted more than once,
// and a = -1 keeps both corner parts below from running.
inline void draw_round_rect(Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, int64_t r) {
    const RoundBox bx = round_box(c, x, y, w, h, r);
    if (!bx.drawn) return;
    const int64_t rr = bx.rr;
    if (bx.left >= c.cx0) c.column(bx.left, std::max(bx.top + rr, c.cy0), std::min(bx.bottom - rr, c.cy1));
    if (bx.right <= c.cx1) c.column(bx.right, std::max(bx.top + rr, c.cy0), std::min(bx.bottom - rr, c.cy1));
    c.span(bx.top, bx.left + rr, bx.right - rr);
    c.span(bx.bottom, bx.left + rr, bx.right - rr);
    const int64_t L = bx.left + rr - 1, Rx = bx.right - rr + 1, T = bx.top + rr - 1, B = bx.bottom - rr + 1;
    int64_t a = rr - 1, b = 0, k = 1, err = 4 - 2 * rr;
    const int64_t C = 2 * rr + 2;
    if (a >= 1) {
        do {
            c.point(L - a, T - b);
            c.point(Rx + a, T - b);
            c.point(L - a, B + b);
            c.point(Rx + a, B + b);
            c.point(L - b, T - a);
            c.point(Rx + b, T - a);
            c.point(L - b, B + a);
            c.point(Rx + b, B + a);
            err += 2 * b + 3;
            b += 1;
            if (err >= 0) {
                k += 2;
                a -= 1;
                err += k - C;
            }
        } while (!(b >= a));
    }
    if (b == a) {
        c.point(L - b, T - b);
        c.point(Rx + b, T - b);
        c.point(L - b, B + b);
        c.point(Rx + b, B + b);
    }
}

// --- ovals ---------------------------------------------------------------------------

// The filled oval of a box as a set of rows: inset[t] for rows top + t and
// bottom - t, -1 for an empty row. Every step as written.
inline std::vector<int64_t> oval_insets(int64_t W, int64_t H) {
    // Rows t and H - 1 - t share an entry, and an odd H has its middle row as the last one. Boxes
    // under 3 pixels either way are filled completely, and 3 by 3 is a plus sign.
    std::vector<int64_t> inset(size_t((H + 1) / 2), -1);
    if (W < 3 || H < 3) {
        std::fill(inset.begin(), inset.end(), 0);
        return inset;
    }
    if (W == 3 && H == 3) return {1, 0};
    // 128 bits are needed because the terms grow with the cube of the size: for W = H = 2^21, 2 *
    // W * H² is already 2^64.
    const i128 A = i128(W) * W, B = i128(H) * H;
    const int64_t hw = W >> 1, hh = H >> 1;
    i128 gx = 2 * i128(W) * B, gy = 0, ex = -i128(W - 1) * B, ey = 0, dy = A, q = B, e = 0, g = 0;
    int64_t t = hh - 1, u = 0, rest = 0, s = 0, m = 0;
    bool ok = false;
    auto rows = [&](int64_t row, int64_t in) { inset[size_t(row)] = in; };
    // step names the stage to run next: 3 walks rows from the middle towards the top, 4 fills a
    // narrow tip, and 5 has no block of its own but goes straight to the walk along the top. For 5
    // by 5, stage 3 sets row 1 to 0 and the top walk sets row 0 to 1, giving insets 1, 0, 0.
    int step = 2;
    if (H & 1) {
        rows(hh, 0);
        dy = 3 * A;
        gy = 4 * A;
        ey = 2 * A;
        if (ey + ex >= 1) {
            gx -= 4 * B;
            if (gy <= gx && t > 0) {
                if (hw == 1) {
                    rest = t;
                    step = 4;
                } else {
                    ey = 2 * A + 2 * ex;
                    ex += 2 * B;
                    u = 1;
                    step = 3;
                }
            } else {
                rest = t;
                u = 0;
                step = (hw > 1 || t <= 0) ? 5 : 4;
            }
        }
    }
    if (step == 2) {
        if (gy <= gx && t > 0) {
            u = 0;
            step = 3;
        } else {
            rest = t;
            u = 0;
            step = 5;
        }
    }
    if (step == 3) {
        dy = 2 * dy;
        for (;;) {
            rows(t, u);
            gy += 4 * A;
            ey += dy;
            t -= 1;
            // The next inset is kept apart from u, so that when the side turns flat u still holds
            // the inset of the last row written; the top walk uses it as its limit.
            int64_t u2 = u;
            if (ey + ex > 0) {
                gx -= 4 * B;
                ey += 2 * ex;
                ex += 2 * B;
                u2 = u + 1;
            }
            if (gx < gy || t <= 0) {
                rest = t;
                step = (u2 < hw || t <= 0) ? 5 : 4;
                break;
            }
            dy += 4 * A;
            u = u2;
            if (u >= hw) {
                rest = t;
                step = 4;
                break;
            }
        }
    }
    if (step == 4) {
        // The sides met before the top was reached, so the rows left are one pixel wide for an odd
        // W and two for an even one. Row 0 is left to the code below, which is why rest becomes 0.
        for (int64_t row = 1; row <= rest; ++row) rows(row, (W & 1) ? hw : hw - 1);
        u = hw - 1;
        rest = 0;
        ok = true;
        e = -i128(H - 1) * A;
        s = 0;
        g = 0;
    } else {
        e = -i128(H - 1) * A;
        ok = (u <= hw - 1);
        s = 0;
        g = 0;
    }
    // An odd W has a single centre column. In a tall oval, row 0 may be that pixel alone: for 5 by
    // 13, 2 * 169 - 12 * 25 = 38 is at least 1. The walk then starts at row 1, if any row is left.
    if (W & 1) {
        s = 0;
        g = 2 * B;
        q = 3 * B;
        if (2 * B + e >= 1) {
            rows(0, hw);
            s = 1;
            g = 2 * B + 2 * e;
            e += 2 * A;
            ok = ok && rest > 0;
        }
    }
    m = hw - 1;
    if (m != 0 && ok) {
        q = 2 * q;
        // Walks columns outwards from the centre, m being the inset, and writes a row only when
        // the curve drops to the next one, so each row gets its outermost column. Column 1 forces
        // a write. The walk ends where it meets the rows of the side.
        do {
            g += q;
            if (e + g > 0 || m == 1) {
                rows(s, m);
                s += 1;
                g += 2 * e;
                e += 2 * A;
            }
            q += 4 * B;
            m -= 1;
        } while (m != 0 && u <= m && s <= rest);
    }
    return inset;
}

// Whether pixel (x, y) of the box is in the filled oval.
struct OvalSet {
    int64_t left, top, right, bottom;
    std::vector<int64_t> inset;

    // in is -1 for a row without pixels. The range test must come first, as it keeps the index
    // within inset.
    bool has(int64_t x, int64_t y) const {
        if (y < top || y > bottom || x < left || x > right) return false;
        const int64_t in = inset[size_t(std::min(y - top, bottom - y))];
        return in >= 0 && x >= left + in && x <= right - in;
    }
};

inline void oval(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool outline) {
    OvalSet o{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), {}};
    if (c.misses(o.left, o.top, o.right, o.bottom)) return;
    const int64_t W = o.right - o.left + 1, H = o.bottom - o.top + 1;
    o.inset = oval_insets(W, H);
    const bool thin = W < 3 || H < 3;
    // Only the pixels inside the clip can be written; the rest need no look.
    for (int64_t y = std::max(o.top, c.cy0); y <= std::min(o.bottom, c.cy1); ++y)
        for (int64_t x = std::max(o.left, c.cx0); x <= std::min(o.right, c.cx1); ++x) {
            if (!o.has(x, y)) continue;
            // An outline pixel is a filled one with at least one of its four neighbours outside
            // the oval. The neighbours are looked up in the whole oval, not in the clipped part,
            // so the clip's border does not appear as an outline.
            const bool edge = !o.has(x - 1, y) || !o.has(x + 1, y) || !o.has(x, y - 1) || !o.has(x, y + 1);
            if (!outline || thin || edge) c.point(x, y);
        }
}

// --- triangles -----------------------------------------------------------------------

struct Edge {
    // One side of a triangle, walked a row at a time: walk() gives the pixels it covers in the
    // current row, then step() moves to the next. x is the current position, xe the end it must
    // not pass in walk(), s the direction and adx the distance across.
    int64_t xe, dy, adx, s, x, err;

    // Needs ye > ya. The tie-break makes mirrored edges differ: from (0,0) to (4,2) err starts at
    // -1 and the first row is x = 0 alone, while to (-4,2) it starts at 0 and the row is -1 to 0.
    Edge(int64_t xa, int64_t ya, int64_t xe_, int64_t ye) : xe(xe_), dy(ye - ya), x(xa) {
        s = xe_ < xa ? -1 : 1;
        adx = xe_ > xa ? xe_ - xa : xa - xe_;
        // The edge tie-break: one lower for shallow edges going right with an even |dx|.
        err = adx < dy ? -((dy >> 1) + (dy & 1)) : (adx >> 1) - dy - ((adx % 2 == 0 && s == 1) ? 1 : 0);
    }
    std::pair<int64_t, int64_t> walk() {
        const int64_t x0 = x;
        // Only shallow edges move here; with adx < dy err stays negative and step() makes the
        // moves.
        while (err >= 0 && x != xe) {
            x += s;
            err -= dy;
        }
        return {std::min(x0, x), std::max(x0, x)};
    }
    void step() {
        err += adx;
        if (err >= 0) {
            x += s;
            err -= dy;
        }
    }
};

inline void triangle(Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool outline) {
    if (c.misses(std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2})))
        return;
    if (y0 == y1 && y1 == y2) {
        c.span(y0, std::min({x0, x1, x2}), std::max({x0, x1, x2}));
        return;
    }
    struct P {
        int64_t x, y;
    };
    // Sorts the corners by y into top, mid and bot. On equal y the given order decides which is
    // which, so the <= tests matter: they choose the edges that are walked and therefore their
    // rounding.
    const P v0{x0, y0}, v1{x1, y1}, v2{x2, y2};
    P p = v0, q = v1;
    if (!(v0.y <= v1.y)) std::swap(p, q);
    P top, r;
    if (p.y <= v2.y) {
        top = p;
        r = v2;
    } else {
        top = v2;
        r = p;
    }
    P mid, bot;
    if (q.y <= r.y) {
        mid = q;
        bot = r;
    } else {
        mid = r;
        bot = q;
    }
    // Compares the slopes of top to bot and top to mid by cross-multiplying, which avoids a
    // division by zero for a flat top. True means the long edge is on the right of mid, or in line
    // with it.
    const bool long_right = i128(bot.x - top.x) * (mid.y - top.y) >= i128(mid.x - top.x) * (bot.y - top.y);
    auto row = [&](int64_t y, std::pair<int64_t, int64_t> lg, std::pair<int64_t, int64_t> sh, const int64_t* sx) {
        auto lft = long_right ? sh : lg, rgt = long_right ? lg : sh;
        if (outline) {
            // Where the two edges share pixels in a row they are written as one span, so none is
            // counted twice.
            if (rgt.first <= lft.second) {
                c.span(y, lft.first, rgt.second);
            } else {
                c.span(y, lft.first, lft.second);
                c.span(y, rgt.first, rgt.second);
            }
            return;
        }
        int64_t a = lft.first, d = rgt.second;
        // sx is given only for mid's row, where the two short edges meet. The position the upper
        // one arrived at counts only if bot lies on the long edge's side of mid: with the long
        // edge on the right, sx = 3 and mid.x = 4, the row starts at 3 when bot.x > 4 and at 4
        // otherwise.
        if (sx) {
            if (long_right) {
                a = mid.x < bot.x ? std::min(*sx, mid.x) : mid.x;
            } else {
                d = bot.x < mid.x ? std::max(*sx, mid.x) : mid.x;
            }
        }
        c.span(y, a, d);
    };
    // One walk serves the long edge from top to bot, so its error carries over mid's row; it must
    // be stepped exactly once per row.
    Edge lg(top.x, top.y, bot.x, bot.y);
    int64_t sx = top.x;
    if (mid.y > top.y) {
        Edge up(top.x, top.y, mid.x, mid.y);
        for (int64_t y = top.y; y < mid.y; ++y) {
            const auto a = lg.walk(), b = up.walk();
            row(y, a, b, nullptr);
            lg.step();
            up.step();
        }
        // The upper edge has already stepped into mid's row but not walked it, so on a shallow
        // edge this can be short of mid.x: (0,0) to (4,2) arrives at 3. With a flat top sx stays
        // top.x and the row reaches from there to mid.
        sx = up.x;
    }
    row(mid.y, lg.walk(), {std::min(sx, mid.x), std::max(sx, mid.x)}, &sx);
    lg.step();
    if (bot.y > mid.y) {
        Edge lo(mid.x, mid.y, bot.x, bot.y);
        // Mid's row is already drawn, so the lower edge moves past it without a walk(). On a
        // shallow edge the next row then takes in the skipped pixels: from (0,0) to (6,2) it
        // covers 1 to 4, not 2 to 4.
        lo.step();
        for (int64_t y = mid.y + 1; y <= bot.y; ++y) {
            const auto a = lg.walk(), b = lo.walk();
            row(y, a, b, nullptr);
            lg.step();
            lo.step();
        }
    }
}

}  // namespace ref
