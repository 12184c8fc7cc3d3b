// Lua bindings of rotated and scaled sprites. The cell number, position and
// sheet rectangle are floored; angle, sizes, scales and anchor stay numbers,
// a missing one reading as 0 except where a form gives a default of 1.
#include "graphics/rotated_sprites_lua.h"

#include "graphics/rotated_sprites.h"
#include "lua/args.h"

namespace {

double arg_or(lua_State* L, int index, double absent) { return arg_given(L, index) ? arg_number(L, index) : absent; }

}  // namespace

int l_aspr(lua_State* L) {
    const uint32_t cell = uint32_t(arg_floor(L, 1));
    const int32_t x = arg_floor(L, 2), y = arg_floor(L, 3);
    const double angle = arg_number(L, 4);
    if (arg_count(L) >= 9) {
        draw_rotated_sprite(cell, x, y, angle, arg_number(L, 5), arg_number(L, 6), arg_number(L, 7), arg_number(L, 8),
                            arg_number(L, 9), arg_number(L, 10));
    } else {
        draw_rotated_sprite_centered(cell, x, y, angle, arg_or(L, 5, 1), arg_or(L, 6, 1), arg_or(L, 7, 1),
                                     arg_or(L, 8, 1));
    }
    return 0;
}

int l_asspr(lua_State* L) {
    const int32_t sx = arg_floor(L, 1), sy = arg_floor(L, 2), sw = arg_floor(L, 3), sh = arg_floor(L, 4);
    const int32_t dx = arg_floor(L, 5), dy = arg_floor(L, 6);
    const double angle = arg_number(L, 7);
    if (arg_count(L) >= 10) {
        draw_rotated_sheet_part(sx, sy, sw, sh, dx, dy, angle, arg_number(L, 8), arg_number(L, 9), arg_number(L, 10),
                                arg_number(L, 11));
    } else {
        draw_rotated_sheet_part_centered(sx, sy, sw, sh, dx, dy, angle, arg_or(L, 8, 1), arg_or(L, 9, 1));
    }
    return 0;
}
