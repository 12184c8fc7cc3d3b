// Lua bindings of the palette and the colour conversions.
#include "graphics/palettes_lua.h"

#include <vector>

#include "graphics/palettes.h"
#include "lua/args.h"

// Gives Lua scripts the palette and the two colour conversions. Without arguments palette returns
// the installed colours; a string or table installs a new palette and returns its size; anything
// else comes back as the last argument. rgb and hsv only compute and leave the palette alone.
int l_palette(lua_State* L) {
    const int n = arg_count(L);
    if (n == 0) {
        const std::vector<ArgbColor> colors = get_palette_colors();
        lua_createtable(L, int(colors.size()), 0);
        for (size_t i = 0; i < colors.size(); ++i) {
            // The alpha byte is dropped, so a script gets 0xRRGGBB and can pass the table back in.
            lua_pushinteger(L, lua_Integer(colors[i] & 0xFFFFFF));
            lua_rawseti(L, -2, int(i + 1));
        }
        return 1;
    }
    // Told apart by type, not conversion: a number is no preset name.
    if (lua_type(L, 1) == LUA_TSTRING) {
        lua_pushinteger(L, set_preset_palette(arg_path(L, 1)));
        return 1;
    }
    if (lua_istable(L, 1)) {
        // The raw length, without __len; an element that reads as nil counts as 0, black.
        const size_t length = lua_objlen(L, 1);
        std::vector<uint32_t> colors(length);
        for (size_t i = 0; i < length; ++i) {
            lua_pushinteger(L, lua_Integer(i + 1));
            lua_gettable(L, 1);  // honours __index
            colors[i] = uint32_t(to_trunc64(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        lua_pushinteger(L, set_palette(colors.data(), uint16_t(length)));
        return 1;
    }
    lua_pushvalue(L, n);
    return 1;
}

int l_rgb(lua_State* L) {
    // Opaque colours have the top bit set, so as int32_t they reach Lua negative: rgb(0, 0, 0) is
    // 0xFF000000, or -16777216.
    lua_pushinteger(L, int32_t(rgb_to_argb(arg_colour(L, 1), arg_colour(L, 2), arg_colour(L, 3))));
    return 1;
}

int l_hsv(lua_State* L) {
    lua_pushinteger(L, int32_t(hsv_to_argb(arg_colour(L, 1), arg_colour(L, 2), arg_colour(L, 3))));
    return 1;
}
