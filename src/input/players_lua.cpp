// Lua bindings of players and buttons. The player argument defaults to 0
// when fewer arguments are given than its position.
#include "input/players_lua.h"

#include "input/players.h"
#include "lua/args.h"

namespace {

// A nil passed in the player's place counts as given and reads as 0, so it also names player 0.
int32_t arg_player(lua_State* L, int index) { return arg_count(L) >= index ? arg_trunc32(L, index) : 0; }

}  // namespace

int l_controls(lua_State* L) {
    // Only a real string defines controls. Any other first argument, numbers included, is read as
    // the player, so controls(1) returns player 1's text.
    if (lua_type(L, 1) == LUA_TSTRING) {
        define_controls(arg_string(L, 1), arg_player(L, 2));
        return 0;
    }
    push_text(L, controls_text(arg_player(L, 1)));
    return 1;
}

int l_defbtn(lua_State* L) {
    // With two arguments the second is the player to query, not ids: defbtn("a", 1) returns the
    // binding of "a" for player 1.
    if (arg_count(L) >= 3) {
        define_button(arg_string(L, 1), arg_trunc32(L, 2), arg_string(L, 3));
        return 0;
    }
    // A missing button goes through the on-the-fly definition first.
    const std::string name = arg_string(L, 1);
    const int32_t player = arg_player(L, 2);
    // Called for its side effect alone; a name that can't be defined still gives "" below.
    find_button(name, player);
    push_text(L, button_binding_text(name, player));
    return 1;
}

int l_btn(lua_State* L) {
    lua_pushboolean(L, button_down(arg_string(L, 1), arg_player(L, 2)));
    return 1;
}

int l_btnp(lua_State* L) {
    // The third argument turns repeats on. A missing fourth reads as 0, so btnp("a", 0, 0.5)
    // passes delay 0.5 and rate 0.
    const bool repeats = arg_count(L) >= 3;
    const double delay = repeats ? arg_number(L, 3) : -1;
    const double rate = repeats ? arg_number(L, 4) : 0;
    lua_pushboolean(L, button_pressed(arg_string(L, 1), arg_player(L, 2), delay, rate));
    return 1;
}

int l_btnr(lua_State* L) {
    lua_pushboolean(L, button_released(arg_string(L, 1), arg_player(L, 2)));
    return 1;
}

int l_btnv(lua_State* L) {
    lua_pushnumber(L, button_value(arg_string(L, 1), arg_player(L, 2)));
    return 1;
}

int l_btnclr(lua_State* L) {
    // The count decides, not the value: btnclr(nil) has one argument and goes to clear_button with
    // an empty name.
    if (arg_count(L) == 0) {
        clear_all_buttons();
    } else {
        clear_button(arg_string(L, 1), arg_player(L, 2));
    }
    return 0;
}

int l_allinputs(lua_State* L) {
    if (arg_count(L) < 2) {
        lua_pushboolean(L, get_all_inputs(arg_player(L, 1)));
        return 1;
    }
    set_all_inputs(arg_trunc32(L, 1), arg_bool(L, 2));
    return 0;
}

int l_usingctrlr(lua_State* L) {
    const int32_t controller = get_using_controller(arg_player(L, 1));
    // Only the -1 answer becomes nil; the 0 of a missing player is returned as a number.
    if (controller < 0) {
        lua_pushnil(L);
    } else {
        lua_pushinteger(L, controller);
    }
    return 1;
}
