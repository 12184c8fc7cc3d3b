// Lua bindings of controllers: one argument reads, more write or ask about
// one controller.
#include "input/controllers_lua.h"

#include "core/log.h"
#include "input/controllers.h"
#include "input/players.h"
#include "lua/args.h"

namespace {

// Goes through a signed 32-bit value, so -1 becomes 4294967295.
uint32_t arg_controller(lua_State* L, int index) { return uint32_t(arg_trunc32(L, index)); }

int ctrlr_get(lua_State* L, const std::string& key) {
    if (key == "count") {
        lua_pushinteger(L, lua_Integer(controller_count()));
        return 1;
    }
    if (key == "list") {
        const std::vector<uint32_t> ids = list_controllers();
        lua_createtable(L, int(ids.size()), 0);
        // Lua arrays start at 1, hence i + 1. lua_rawseti pops the number, which leaves the table
        // on top for the next round and as the result. The ids come in ascending order.
        for (size_t i = 0; i < ids.size(); ++i) {
            lua_pushinteger(L, ids[i]);
            lua_rawseti(L, -2, int(i + 1));
        }
        return 1;
    }
    if (key == "which") {
        log_error("'which' specification needs a player id, its assigned controller will be returned.");
        return 0;
    }
    log_error("'" + key + "' is not a valid specification to get.");
    return 0;
}

// Also answers the questions that need an id. "which" takes a player id; "name", "type" and
// "hasrumble" take a controller id.
int ctrlr_set(lua_State* L, const std::string& key) {
    if (key == "which") {
        lua_pushinteger(L, get_player_controller(arg_trunc32(L, 2)));
        return 1;
    }
    if (key == "name") {
        push_text(L, controller_name(arg_controller(L, 2)));
        return 1;
    }
    if (key == "type") {
        push_text(L, controller_type(arg_controller(L, 2)));
        return 1;
    }
    if (key == "hasrumble") {
        lua_pushboolean(L, controller_has_rumble(arg_controller(L, 2)));
        return 1;
    }
    if (key == "assign") {
        // The controller comes first: ctrlr("assign", 3, 0) gives controller 3 to player 0.
        // Controller 0, or one that is not open, takes the player's controller away.
        set_player_controller(arg_controller(L, 2), arg_trunc32(L, 3));
    } else if (key == "sensibility") {
        // With a single value after the key, it is the default deadzone; otherwise arguments 2 to
        // 4 go to one button's setting.
        if (arg_count(L) == 2) {
            set_default_deadzone(arg_number(L, 2));
        } else {
            set_button_deadzone(arg_string(L, 2), arg_trunc32(L, 3), arg_number(L, 4));
        }
    } else {
        log_error("'" + key + "' is not a valid specification to set.");
    }
    return 0;
}

}  // namespace

int l_ctrlr(lua_State* L) {
    const std::string key = arg_string(L, 1);
    if (key.empty()) {
        log_error("Please use a valid specification for ctrlr() call.");
        return 0;
    }
    // The count alone decides, so ctrlr("name") without an id ends in ctrlr_get and logs an error.
    if (arg_count(L) <= 1) return ctrlr_get(L, key);
    return ctrlr_set(L, key);
}

int l_rumble(lua_State* L) {
    // The arguments are player, low strength, high strength and seconds.
    rumble_controller(arg_trunc32(L, 1), float(arg_number(L, 2)), float(arg_number(L, 3)), float(arg_number(L, 4)));
    return 0;
}
