// Lua bindings of the shape primitives. Coordinates, sizes and the rounded
// corner radius are floored; the circle radius stays a number. A colour
// argument, recognised by the argument count (an explicit nil is colour 0),
// is the low 16 bits of the floored value, or of the truncated one for
// rectfill.
#include "graphics/shapes_lua.h"

#include "graphics/shapes.h"
#include "lua/args.h"

namespace {

// Each binding reads its arguments from the Lua stack, calls either the plain or the _with_color
// form of one primitive, and returns 0 so the script receives no results. The colour is the last
// parameter, so the count each binding tests is one more than its number of geometry arguments.
// For rectangles, ovals, triangles and lines, the _with_color form sets the packed colours and
// then calls the plain form, with no step that puts the old ones back.
uint16_t arg_colors(lua_State* L, int index) { return uint16_t(arg_floor(L, index)); }

}  // namespace

int l_rectfill(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    if (arg_count(L) >= 5) {
        // Truncation and flooring differ for negative fractions: -0.5 truncates to 0 here, while
        // arg_colors would floor it to -1 and pass 0xFFFF.
        fill_rect_with_color(x0, y0, x1, y1, uint16_t(arg_trunc32(L, 5)));
    } else {
        fill_rect(x0, y0, x1, y1);
    }
    return 0;
}

int l_rect(lua_State* L) {
    // The two corners may come in either order, since draw_rect sorts them, and both belong to the
    // box: 0 and 9 span ten pixels.
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    if (arg_count(L) >= 5) {
        draw_rect_with_color(x0, y0, x1, y1, arg_colors(L, 5));
    } else {
        draw_rect(x0, y0, x1, y1);
    }
    return 0;
}

int l_circfill(lua_State* L) {
    const int32_t x = arg_floor(L, 1), y = arg_floor(L, 2);
    // Kept as a double so that a fraction such as 2.5 reaches the primitive.
    const double r = arg_number(L, 3);
    if (arg_count(L) >= 4) {
        fill_circle_with_color(x, y, r, arg_colors(L, 4));
    } else {
        fill_circle(x, y, r);
    }
    return 0;
}

int l_circ(lua_State* L) {
    const int32_t x = arg_floor(L, 1), y = arg_floor(L, 2);
    const double r = arg_number(L, 3);
    if (arg_count(L) >= 4) {
        draw_circle_with_color(x, y, r, arg_colors(L, 4));
    } else {
        draw_circle(x, y, r);
    }
    return 0;
}

int l_rrectfill(lua_State* L) {
    // The third and fourth arguments are sizes here, not a second corner as in l_rectfill.
    const int32_t x = arg_floor(L, 1), y = arg_floor(L, 2), w = arg_floor(L, 3), h = arg_floor(L, 4);
    const int32_t r = arg_floor(L, 5);
    if (arg_count(L) >= 6) {
        fill_round_rect_with_color(x, y, w, h, r, arg_colors(L, 6));
    } else {
        fill_round_rect(x, y, w, h, r);
    }
    return 0;
}

int l_rrect(lua_State* L) {
    const int32_t x = arg_floor(L, 1), y = arg_floor(L, 2), w = arg_floor(L, 3), h = arg_floor(L, 4);
    const int32_t r = arg_floor(L, 5);
    if (arg_count(L) >= 6) {
        draw_round_rect_with_color(x, y, w, h, r, arg_colors(L, 6));
    } else {
        draw_round_rect(x, y, w, h, r);
    }
    return 0;
}

int l_ovalfill(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    if (arg_count(L) >= 5) {
        fill_oval_with_color(x0, y0, x1, y1, arg_colors(L, 5));
    } else {
        fill_oval(x0, y0, x1, y1);
    }
    return 0;
}

int l_oval(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    if (arg_count(L) >= 5) {
        draw_oval_with_color(x0, y0, x1, y1, arg_colors(L, 5));
    } else {
        // A box under three pixels wide or high comes out completely filled, because draw_oval
        // hands it to fill_oval.
        draw_oval(x0, y0, x1, y1);
    }
    return 0;
}

int l_trifill(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    const int32_t x2 = arg_floor(L, 5), y2 = arg_floor(L, 6);
    if (arg_count(L) >= 7) {
        // Keep the vertices in the script's order: the rasterizer uses it to settle ties between
        // vertices on the same row.
        fill_triangle_with_color(x0, y0, x1, y1, x2, y2, arg_colors(L, 7));
    } else {
        fill_triangle(x0, y0, x1, y1, x2, y2);
    }
    return 0;
}

int l_tri(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    const int32_t x2 = arg_floor(L, 5), y2 = arg_floor(L, 6);
    if (arg_count(L) >= 7) {
        draw_triangle_with_color(x0, y0, x1, y1, x2, y2, arg_colors(L, 7));
    } else {
        draw_triangle(x0, y0, x1, y1, x2, y2);
    }
    return 0;
}

int l_line(lua_State* L) {
    const int32_t x0 = arg_floor(L, 1), y0 = arg_floor(L, 2), x1 = arg_floor(L, 3), y1 = arg_floor(L, 4);
    if (arg_count(L) >= 5) {
        draw_line_with_color(x0, y0, x1, y1, arg_colors(L, 5));
    } else {
        draw_line(x0, y0, x1, y1);
    }
    return 0;
}
