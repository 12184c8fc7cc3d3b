// Lua binding of the mouse: one argument reads a setting, more write one.
#include "input/mouse_lua.h"

#include "core/log.h"
#include "input/mouse.h"
#include "lua/args.h"

namespace {

int mouse_get(lua_State* L, const std::string& spec) {
    if (spec == "lock") {
        lua_pushinteger(L, get_mouse_lock());
        return 1;
    }
    if (spec == "global") {
        lua_pushboolean(L, mouse_track_unfocused());
        return 1;
    }
    if (spec == "show") {
        lua_pushboolean(L, cursor_visible());
        return 1;
    }
    if (spec == "window") {
        set_player_window(0);
        return 0;
    }
    log_error("'" + spec + "' is not a valid specification to get.");
    return 0;
}

void mouse_set(lua_State* L, const std::string& spec) {
    if (spec == "lock") {
        set_mouse_lock(arg_trunc32(L, 2));
    } else if (spec == "global") {
        set_mouse_track_unfocused(arg_bool(L, 2));
    } else if (spec == "show") {
        set_cursor_visible(arg_bool(L, 2));
    } else if (spec == "window") {
        set_player_window(arg_trunc32(L, 2));
    } else if (spec == "setpos") {
        warp_mouse(arg_trunc32(L, 2), arg_trunc32(L, 3));
    } else if (spec == "cursor") {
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
        log_error("'" + spec + "' is not a valid specification to set.");
    }
}

}  // namespace

int l_mouse(lua_State* L) {
    const std::string spec = arg_string(L, 1);
    if (spec.empty()) {
        log_error("Please use a valid specification for mouse() call.");
        return 0;
    }
    if (arg_count(L) <= 1) return mouse_get(L, spec);
    mouse_set(L, spec);
    return 0;
}
