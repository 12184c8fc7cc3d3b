// Lua bindings of surfaces and the draw target.
#include "graphics/surfaces_lua.h"

#include "graphics/surfaces.h"
#include "lua/args.h"

namespace {

// Widths and heights are 32-bit unsigned: a negative size becomes huge and
// is refused by the region request.
uint32_t arg_size(lua_State* L, int index) { return uint32_t(arg_trunc64(L, index)); }

}  // namespace

// The argument count and the type of argument 2 pick the form. One argument is a path to watch and
// gives back an integer; the other forms give back the string their surface call returns. An
// address that is not passed becomes -1.
int l_newsrf(lua_State* L) {
    const int n = arg_count(L);
    if (n == 1) {
        lua_pushinteger(L, watch_surface_file(arg_path(L, 1)));
        return 1;
    }
    // lua_type is strict: lua_isstring would accept numbers too and take newsrf(64, 32) for a name
    // and a source.
    if (n >= 2 && lua_type(L, 2) == LUA_TSTRING) {
        const int32_t address = n >= 3 ? arg_trunc32(L, 3) : -1;
        lua_pushstring(L, new_surface_from_source(arg_whole_text(L, 2), arg_string(L, 1), address).c_str());
        return 1;
    }
    // Without a name the sizes sit at 1 and 2; from three arguments on, the name takes 1 and the
    // sizes move to 2 and 3.
    if (n <= 2) {
        lua_pushstring(L, new_unique_surface(arg_size(L, 1), arg_size(L, 2), -1).c_str());
        return 1;
    }
    const int32_t address = n >= 4 ? arg_trunc32(L, 4) : -1;
    lua_pushstring(L, replace_surface(arg_size(L, 2), arg_size(L, 3), arg_string(L, 1), address).c_str());
    return 1;
}

int l_delsrf(lua_State* L) {
    delete_surface(arg_string(L, 1));
    return 0;
}

int l_expsrf(lua_State* L) {
    lua_pushstring(L, export_surface_string().c_str());
    return 1;
}

int l_target(lua_State* L) {
    // An explicit nil counts as no argument, so target(nil) also resets.
    if (arg_count(L) == 0 || lua_isnil(L, 1)) {
        reset_target();
    } else {
        set_target(arg_string(L, 1));
    }
    return 0;
}

int l_srfname(lua_State* L) {
    if (arg_count(L) >= 1) {
        // With a name the answer is a boolean; without one it is the target's name, or nil for the
        // screen.
        lua_pushboolean(L, surface_exists(arg_string(L, 1)));
    } else if (target_is_screen()) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, get_target_name().c_str());
    }
    return 1;
}

int l_srfmem(lua_State* L) {
    uint32_t address = 0, size = 0;
    std::string chunk;
    if (arg_count(L) >= 1) {
        surface_memory(arg_string(L, 1), &address, &size, &chunk);
    } else {
        get_target_memory(&address, &size, &chunk);
    }
    lua_pushinteger(L, address);
    lua_pushinteger(L, size);
    lua_pushstring(L, chunk.c_str());
    return 3;
}

int l_srfsize(lua_State* L) {
    int32_t width = 0, height = 0;
    if (arg_count(L) >= 1) {
        surface_size(arg_string(L, 1), &width, &height);
    } else {
        get_target_size(&width, &height);
    }
    lua_pushinteger(L, width);
    lua_pushinteger(L, height);
    return 2;
}
