// Triangles: a long edge from the top vertex to the bottom one and two
// short edges through the middle vertex, each walked row by row.
//
// An edge's error grows by |dx| per row and pays |dy| per pixel stepped, so
// its position after any number of rows has a closed form; the walk starts
// at the first row inside the clip and stops at the last, and a row's run
// is found in one division rather than pixel by pixel.
//
// Edge tie-break: a shallow edge (|dx| >= dy) going right with an even |dx|
// starts its error one lower. That makes every edge pick the pixels the
// line rasterizer picks for the same two end points; steep edges need no
// such adjustment (their error start already matches), so it is applied to
// shallow edges only.
#include <algorithm>
#include <utility>

#include "graphics/shape_writes.h"
#include "graphics/shapes.h"

namespace {

struct Point {
    int64_t x, y;
};

struct Run {
    int64_t a, b;
};

struct Edge {
    int64_t xa = 0, xe = 0;
    int64_t dy = 0, adx = 0, s = 1, err0 = 0;
    bool walks_first_row = true;  // false: the first row is skipped, not walked
    int64_t x = 0, err = 0;

    Edge() = default;
    Edge(Point from, Point to, bool walks_first) : xa(from.x), xe(to.x), dy(to.y - from.y), walks_first_row(walks_first) {
        s = to.x < from.x ? -1 : 1;
        adx = to.x < from.x ? from.x - to.x : to.x - from.x;
        if (adx < dy) {
            err0 = -((dy >> 1) + (dy & 1));
        } else {
            err0 = (adx >> 1) - dy - ((adx & 1) == 0 && s == 1 ? 1 : 0);
        }
        x = xa;
        err = err0;
    }

    // Places the edge at the start of its row r (0 <= r <= dy), as if it had
    // walked and stepped through every row before.
    void seek(int64_t r) {
        if (r == 0) {
            x = xa;
            err = err0;
            return;
        }
        // Walking is greedy (it steps while the error is not negative), so
        // after walking row k the edge has stepped max(0, floor((err0 + k·adx)
        // / dy) + 1) times; that count never reaches |dx| before the last row.
        i128_steps(r);
    }

    // Walks the current row; its run of pixels.
    Run walk() {
        const int64_t x0 = x;
        if (err >= 0 && x != xe) {
            int64_t n = err / dy + 1;
            const int64_t left = s * (xe - x);  // steps still to go; negative once past the end
            if (left >= 0) n = std::min(n, left);
            x += s * n;
            err -= dy * n;
        }
        return {std::min(x0, x), std::max(x0, x)};
    }

    // The step between rows (no test against the end).
    void step() {
        err += adx;
        if (err >= 0) {
            x += s;
            err -= dy;
        }
    }

private:
    void i128_steps(int64_t r) {
        int64_t n = 0;
        __int128 e;
        if (r == 1 && !walks_first_row) {
            e = __int128(err0);
        } else {
            const __int128 before = __int128(err0) + __int128(r - 1) * adx;
            const __int128 walked = floor_div(before, dy) + 1;
            n = walked > 0 ? int64_t(walked) : 0;
            e = before - __int128(dy) * n;
        }
        e += adx;
        if (e >= 0) {
            ++n;
            e -= dy;
        }
        x = xa + s * n;
        err = int64_t(e);
    }
};

enum class Mode { fill, outline };

void raster_triangle(Mode mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const DrawState& st = *current_state();
    const ShapeClip c = shape_clip(st);
    const Point v0{int64_t(x0) - st.camera_x, int64_t(y0) - st.camera_y};
    const Point v1{int64_t(x1) - st.camera_x, int64_t(y1) - st.camera_y};
    const Point v2{int64_t(x2) - st.camera_x, int64_t(y2) - st.camera_y};
    const int64_t left = std::min({v0.x, v1.x, v2.x}), right = std::max({v0.x, v1.x, v2.x});
    const int64_t top_y = std::min({v0.y, v1.y, v2.y}), bottom_y = std::max({v0.y, v1.y, v2.y});
    if (c.misses(left, top_y, right, bottom_y)) return;
    if (v0.y == v1.y && v1.y == v2.y) {
        clip_span(c, v0.y, left, right);
        return;
    }
    // The vertex order decides ties between equal rows; keep it as it is.
    Point p = v0, q = v1;
    if (v0.y > v1.y) std::swap(p, q);
    Point top, r;
    if (p.y <= v2.y) {
        top = p;
        r = v2;
    } else {
        top = v2;
        r = p;
    }
    Point mid, bot;
    if (q.y <= r.y) {
        mid = q;
        bot = r;
    } else {
        mid = r;
        bot = q;
    }
    const bool long_right = __int128(bot.x - top.x) * (mid.y - top.y) >= __int128(mid.x - top.x) * (bot.y - top.y);

    // short_x: on the middle row, where the upper short edge stands.
    auto emit = [&](int64_t y, Run long_run, Run short_run, const int64_t* short_x) {
        const Run lr = long_right ? short_run : long_run;  // left edge's run
        const Run rr = long_right ? long_run : short_run;  // right edge's run
        if (mode == Mode::outline) {
            if (rr.a <= lr.b) {
                clip_span(c, y, lr.a, rr.b);
            } else {
                clip_span(c, y, lr.a, lr.b);
                clip_span(c, y, rr.a, rr.b);
            }
            return;
        }
        int64_t a = lr.a, d = rr.b;
        if (short_x) {
            if (long_right) {
                a = mid.x < bot.x ? std::min(*short_x, mid.x) : mid.x;
            } else {
                d = bot.x < mid.x ? std::max(*short_x, mid.x) : mid.x;
            }
        }
        clip_span(c, y, a, d);
    };

    const int64_t first = std::max(top.y, c.y0), last = std::min(bot.y, c.y1);
    Edge long_edge(top, bot, true);
    long_edge.seek(first - top.y);

    // Rows above the middle vertex.
    int64_t y = first;
    if (y < mid.y) {
        Edge upper(top, mid, true);
        upper.seek(y - top.y);
        for (; y < mid.y && y <= last; ++y) {
            const Run lr = long_edge.walk(), sr = upper.walk();
            emit(y, lr, sr, nullptr);
            long_edge.step();
            upper.step();
        }
    }
    // The middle row: the upper short edge does not walk; its run reaches
    // from where it stands to the middle vertex.
    if (y == mid.y && y <= last) {
        int64_t ux = top.x;
        if (mid.y > top.y) {
            Edge upper(top, mid, true);
            upper.seek(mid.y - top.y);
            ux = upper.x;
        }
        const Run lr = long_edge.walk();
        emit(y, lr, {std::min(ux, mid.x), std::max(ux, mid.x)}, &ux);
        long_edge.step();
        ++y;
    }
    // Rows below: the lower short edge starts at the middle vertex without
    // walking its first row.
    if (y <= last && y > mid.y) {
        Edge lower(mid, bot, false);
        lower.seek(y - mid.y);
        for (; y <= last; ++y) {
            const Run lr = long_edge.walk(), sr = lower.walk();
            emit(y, lr, sr, nullptr);
            long_edge.step();
            lower.step();
        }
    }
}

}  // namespace

void fill_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    raster_triangle(Mode::fill, x0, y0, x1, y1, x2, y2);
}

void fill_triangle_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint16_t colors) {
    set_colors_packed(colors);
    fill_triangle(x0, y0, x1, y1, x2, y2);
}

void draw_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    raster_triangle(Mode::outline, x0, y0, x1, y1, x2, y2);
}

void draw_triangle_with_color(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint16_t colors) {
    set_colors_packed(colors);
    draw_triangle(x0, y0, x1, y1, x2, y2);
}
