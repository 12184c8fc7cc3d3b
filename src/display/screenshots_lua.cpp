// Lua binding of surface screenshots.
#include "display/screenshots_lua.h"

#include "display/screenshots.h"
#include "lua/args.h"

// srfshot(file) | srfshot(file, scale [, through shader]) |
// srfshot(file, w, h [, through shader])
int l_srfshot(lua_State* L) {
    const int n = arg_count(L);
    const std::string file = arg_path(L, 1);
    if (n <= 1) {
        save_window_srfshot(file);
    } else if (n >= 3 && lua_type(L, 3) == LUA_TNUMBER) {
        save_srfshot(file, arg_trunc32(L, 2), arg_trunc32(L, 3), n >= 4 && arg_bool(L, 4));
    } else {
        save_srfshot_scaled(file, arg_number(L, 2), n >= 3 && arg_bool(L, 3));
    }
    return 0;
}
