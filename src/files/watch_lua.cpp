// Lua bindings of the watch list.
#include "files/watch_lua.h"

#include <algorithm>
#include <cstdlib>

#include "files/watch.h"
#include "lua/args.h"
#include "lua/nesting.h"

// watch() runs a pass | watch(on) sets registering and returns the previous
// value | watch(pattern [, act]) watches files for the game's callback: act
// gives the mode |act| and re-checks unless it is negative.
int l_watch(lua_State* L) {
    // A pass or a registration reloads at once, and a reload calls the
    // game's callback, which may call watch again.
    LuaNesting nesting("watch");
    if (!nesting.entered()) return 0;
    if (!arg_given(L, 1)) {
        watch_update(false);
        return 0;
    }
    if (lua_isboolean(L, 1)) {
        lua_pushboolean(L, set_watch_registering(arg_bool(L, 1)));
        return 1;
    }
    int32_t mode = 2;
    bool recheck = true;
    if (arg_given(L, 2)) {
        const int64_t act = arg_trunc32(L, 2);
        mode = int32_t(std::min<int64_t>(std::llabs(act), INT32_MAX));
        recheck = act >= 0;
    }
    lua_pushinteger(L, watch_register(arg_path(L, 1), 'f', mode, recheck));
    return 1;
}

int l_toggle_watch(lua_State* L) {
    lua_pushboolean(L, set_watch_registering(arg_bool(L, 1)));
    return 1;
}

int l_unwatch(lua_State* L) {
    unwatch_path(arg_path(L, 1));
    return 0;
}
