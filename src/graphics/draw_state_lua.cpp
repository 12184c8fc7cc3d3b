// Lua bindings of the draw-state setters.
#include "graphics/draw_state_lua.h"

#include "graphics/draw_state.h"
#include "lua/args.h"

// Converts Lua arguments and hands them to the setters, which change the current draw state. None
// returns a value to Lua. For camera, clip, color, pal and blend, a call without arguments
// restores the defaults.
int l_camera(lua_State* L) {
    if (arg_count(L) == 0) {
        reset_camera();
    } else {
        set_camera(arg_floor(L, 1), arg_floor(L, 2));
    }
    return 0;
}

int l_tcamera(lua_State* L) {
    move_camera(arg_trunc32(L, 1), arg_trunc32(L, 2));
    return 0;
}

int l_clip(lua_State* L) {
    const int n = arg_count(L);
    if (n == 0) {
        reset_clip();
    } else {
        set_clip(arg_floor(L, 1), arg_floor(L, 2), arg_trunc32(L, 3), arg_trunc32(L, 4), n >= 5 && arg_bool(L, 5));
    }
    return 0;
}

int l_color(lua_State* L) {
    const int n = arg_count(L);
    if (n == 0) {
        set_colors(0, 0);
    } else if (n == 1) {
        // The low byte is colour 1 and the high byte colour 2: 0x0201 sets them to 1 and 2.
        set_colors_packed(uint16_t(arg_floor(L, 1)));
    } else {
        set_colors(arg_colour(L, 1), arg_colour(L, 2));
    }
    return 0;
}

int l_pal(lua_State* L) {
    const int n = arg_count(L);
    if (n == 0) {
        reset_pal();
        return 0;
    }
    if (lua_istable(L, 1)) {
        std::vector<std::pair<uint8_t, uint8_t>> map;
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            // Key at -2, value at -1; lua_tonumber leaves the key's type alone.
            map.emplace_back(arg_colour(L, -2), arg_colour(L, -1));
            // Pops the value only, since lua_next needs the key to find the next pair.
            lua_pop(L, 1);
        }
        // With a table the screen flag is the second argument, not the third.
        set_pal_table(map, arg_bool(L, 2));
        return 0;
    }
    set_pal_entry(arg_colour(L, 1), arg_colour(L, 2), n >= 3 && arg_bool(L, 3));
    return 0;
}

int l_palt(lua_State* L) {
    set_palt(arg_colour(L, 1), arg_bool(L, 2) ? 1 : 0);
    return 0;
}

int l_blend(lua_State* L) {
    if (arg_count(L) == 0) {
        reset_blend();
    } else {
        // Arguments run source, destination, result.
        set_blend_entry(arg_colour(L, 1), arg_colour(L, 2), arg_colour(L, 3));
    }
    return 0;
}
