// Lua binding of the mouse: one argument reads a setting, more write one.
#include "input/mouse_lua.h"

#include "core/log.h"
#include "input/mouse.h"
#include "lua/args.h"

namespace {

// Serves the Lua function mouse, whose first argument names a setting. l_mouse picks reading or
// writing by the number of arguments, and each side compares the name with those it knows and logs
// an error for others. The work itself is done by the functions of input/mouse.h.
int mouse_get(lua_State* L, const std::string& key) {
    if (key == "lock") {
        lua_pushinteger(L, get_mouse_lock());
        return 1;
    }
    if (key == "global") {
        lua_pushboolean(L, mouse_track_unfocused());
        return 1;
    }
    if (key == "show") {
        lua_pushboolean(L, cursor_visible());
        return 1;
    }
    if (key == "window") {
        // Reading "window" is really an action: it gives player 0 the current window and returns
        // nothing to Lua.
        set_player_window(0);
        return 0;
    }
    log_error("'" + key + "' is not a valid specification to get.");
    return 0;
}

void mouse_set(lua_State* L, const std::string& key) {
    if (key == "lock") {
        set_mouse_lock(arg_trunc32(L, 2));
    } else if (key == "global") {
        set_mouse_track_unfocused(arg_bool(L, 2));
    } else if (key == "show") {
        set_cursor_visible(arg_bool(L, 2));
    } else if (key == "window") {
        set_player_window(arg_trunc32(L, 2));
    } else if (key == "setpos") {
        warp_mouse(arg_trunc32(L, 2), arg_trunc32(L, 3));
    } else if (key == "cursor") {
        // Two arguments show a cursor; more create one under the name in argument 2, without
        // showing it.
        if (arg_count(L) == 2) {
            set_system_cursor(arg_string(L, 2));
        } else if (lua_type(L, 3) == LUA_TNUMBER) {
            cursor_from_sprite(arg_string(L, 2), arg_trunc32(L, 3), arg_number(L, 4), arg_number(L, 5),
                               arg_number(L, 6), arg_number(L, 7), arg_trunc32(L, 8));
        } else {
            cursor_from_surface(arg_string(L, 2), arg_string(L, 3), arg_number(L, 4), arg_number(L, 5),
                                arg_trunc32(L, 6));
        }
    } else {
        log_error("'" + key + "' is not a valid specification to set.");
    }
}

}  // namespace

int l_mouse(lua_State* L) {
    const std::string key = arg_string(L, 1);
    // Stops here so that an empty name gets its own message.
    if (key.empty()) {
        log_error("Please use a valid specification for mouse() call.");
        return 0;
    }
    if (arg_count(L) <= 1) return mouse_get(L, key);
    mouse_set(L, key);
    return 0;
}
