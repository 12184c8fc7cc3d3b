// Lua bindings of the fill pattern, clear and single pixels.
#include "graphics/pixels_lua.h"

#include "graphics/pixels.h"
#include "lua/args.h"

// Each binding reads its Lua arguments by position, hands them to the pixel functions and returns
// its number of Lua results.
int l_fillp(lua_State* L) {
    if (arg_count(L) == 0) {
        // With all 16 bits clear, every pixel takes colour 1.
        set_fill_pattern(0, false);
    } else {
        set_fill_pattern(uint16_t(arg_trunc32(L, 1)), arg_bool(L, 2));
    }
    return 0;
}

int l_cls(lua_State* L) {
    clear_target(arg_count(L) == 0 ? 0 : arg_colour(L, 1));
    return 0;
}

int l_pset(lua_State* L) {
    const int32_t x = arg_floor(L, 1), y = arg_floor(L, 2);
    if (arg_count(L) >= 3) {
        // Only the low 16 bits survive the cast: 0x10203 is passed on as 0x0203.
        set_pixel_with_color(x, y, uint16_t(arg_floor(L, 3)));
    } else {
        set_pixel(x, y);
    }
    return 0;
}

int l_pget(lua_State* L) {
    lua_pushinteger(L, get_pixel(arg_floor(L, 1), arg_floor(L, 2)));
    return 1;
}
