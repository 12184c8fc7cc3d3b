// Lua bindings of windows.
#include "display/windows_lua.h"

#include "display/windows.h"
#include "lua/args.h"

// newwin(name, width, height [, scale [, wmode [, smode [, shader or address [, address]]]]])
int l_newwin(lua_State* L) {
    const int n = arg_count(L);
    const std::string name = arg_string(L, 1);
    const int32_t width = arg_trunc32(L, 2);
    const int32_t height = arg_trunc32(L, 3);
    // Whole scales only; winspec sets fractional ones.
    const double scale = n >= 4 ? double(arg_trunc32(L, 4)) : 2.0;
    const std::string wmode = n >= 5 ? arg_string(L, 5) : "resize";
    const std::string smode = n >= 6 ? arg_string(L, 6) : "intscale";
    bool made = false;
    if (n >= 7 && lua_type(L, 7) == LUA_TSTRING) {
        const int32_t address = n >= 8 ? arg_trunc32(L, 8) : -1;
        made = create_shader_window(name, width, height, scale, wmode, smode, arg_whole_text(L, 7), address, 0);
    } else {
        // Any other seventh argument is read as a number: nil gives 0.
        const int32_t address = n >= 7 ? arg_trunc32(L, 7) : -1;
        made = create_window(name, width, height, scale, wmode, smode, address, 0);
    }
    lua_pushboolean(L, made);
    return 1;
}

int l_delwin(lua_State* L) {
    delete_window(arg_string(L, 1));
    return 0;
}

int l_window(lua_State* L) {
    select_window(arg_string(L, 1));
    return 0;
}
