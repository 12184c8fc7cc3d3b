// Lua bindings of spritesheets and sprite drawing. Grid arguments are
// truncated; sprite numbers, coordinates and sheet rectangles are floored;
// the sizes of spr stay numbers. Forms are told apart by argument count.
#include "graphics/sprites_lua.h"

#include <algorithm>

#include "graphics/sprite_grid.h"
#include "graphics/sprites.h"
#include "lua/args.h"

namespace {

// Up to five truncated grid arguments from position first on; their count.
int grid_args(lua_State* L, int first, int32_t (&args)[5]) {
    const int count = std::clamp(arg_count(L) - first + 1, 0, 5);
    for (int i = 0; i < count; ++i) args[i] = arg_trunc32(L, first + i);
    return count;
}

}  // namespace

int l_spritesheet(lua_State* L) {
    if (arg_count(L) == 0) {
        const std::string name = spritesheet_name();
        if (name.empty()) {
            lua_pushnil(L);
        } else {
            lua_pushstring(L, name.c_str());
        }
        return 1;
    }
    int32_t args[5] = {};
    const int count = grid_args(L, 2, args);
    set_spritesheet_with_grid(arg_string(L, 1), count, args);
    return 0;
}

int l_sprgrid(lua_State* L) {
    int32_t args[5] = {};
    const int count = grid_args(L, 1, args);
    apply_grid_args(count, args);
    return 0;
}

int l_sfillp(lua_State* L) {
    if (arg_count(L) == 0) {
        reset_sfillp();
    } else {
        set_sfillp_entry(arg_colour(L, 1), uint16_t(arg_trunc32(L, 2)), uint16_t(arg_floor(L, 3)));
    }
    return 0;
}

int l_spr(lua_State* L) {
    const int n = arg_count(L);
    const uint32_t cell = uint32_t(arg_floor(L, 1));
    const int32_t x = arg_floor(L, 2), y = arg_floor(L, 3);
    if (n <= 3) {
        draw_sprite(cell, x, y);
    } else {
        const double w = arg_number(L, 4), h = n >= 5 ? arg_number(L, 5) : 1.0;
        draw_sprite_ext(cell, x, y, w, h, n >= 6 && arg_bool(L, 6), n >= 6 && arg_bool(L, 7));
    }
    return 0;
}

int l_sspr(lua_State* L) {
    const int32_t sx = arg_floor(L, 1), sy = arg_floor(L, 2), sw = arg_floor(L, 3), sh = arg_floor(L, 4);
    const int32_t dx = arg_floor(L, 5), dy = arg_floor(L, 6);
    if (arg_count(L) <= 6) {
        draw_sheet_part(sx, sy, sw, sh, dx, dy);
    } else {
        // A missing height reads as 0: seven arguments draw nothing.
        draw_sheet_part_stretched(sx, sy, sw, sh, dx, dy, arg_floor(L, 7), arg_floor(L, 8));
    }
    return 0;
}

int l_sset(lua_State* L) {
    set_sheet_pixel(uint32_t(arg_floor(L, 1)), uint32_t(arg_floor(L, 2)), arg_colour(L, 3));
    return 0;
}

int l_sget(lua_State* L) {
    lua_pushinteger(L, get_sheet_pixel(uint32_t(arg_floor(L, 1)), uint32_t(arg_floor(L, 2))));
    return 1;
}
