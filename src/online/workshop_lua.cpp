// Lua binding of steamws(action, ...): creating and updating workshop items,
// the subscribed items' folders, the upload and download states, the install
// callback and the last refusal or failure text. Other words do nothing.
#include "online/workshop_lua.h"

#include <string>

#include "core/log.h"
#include "lua/args.h"
#include "lua/host.h"
#include "online/decimal_id.h"
#include "online/workshop.h"

namespace {

constexpr const char* new_item_global = "__steamws_new";
constexpr const char* install_global = "__steamws_install";

// Keeps the game's function (or nil) under the reserved name; the bridge is
// the request's callback only when a function was given.
bool keep_function(lua_State* L, int index, const char* global) {
    // Anything but a function stores nil, which drops the function of an earlier call instead of
    // leaving it to be called for this one.
    const bool given = lua_isfunction(L, index);
    if (given) lua_pushvalue(L, index);
    else lua_pushnil(L);
    // Pops the value pushed above, so the arguments keep their stack positions for the reads that
    // follow.
    lua_setglobal(L, global);
    return given;
}

// "new" and "update" share this one slot: a later request replaces the function kept for an
// earlier one.
WorkshopItemCallback keep_new_item_callback(lua_State* L, int index) {
    return keep_function(L, index, new_item_global) ? workshop_new_callback : nullptr;
}

int workshop_action_new(lua_State* L) {
    // Kept before the request starts, so the bridge finds the function however soon the request
    // ends.
    const WorkshopItemCallback callback = keep_new_item_callback(L, 6);
    workshop_create_item(arg_string(L, 2), arg_string(L, 3), arg_path(L, 4), arg_path(L, 5), callback);
    return 0;
}

int workshop_action_update(lua_State* L) {
    const std::string id_text = arg_string(L, 2);
    const auto item_id = read_unsigned_decimal(id_text);
    // Returns before the slot is touched: the function given with this call is neither kept nor
    // called, and an earlier one stays.
    if (!item_id) {
        log_warning("'" + id_text + "' is not a valid Steam Workshop item id.");
        return 0;
    }
    // The item id takes argument 2, so each later argument sits one place further than in "new".
    const WorkshopItemCallback callback = keep_new_item_callback(L, 7);
    workshop_update_item(*item_id, arg_string(L, 3), arg_string(L, 4), arg_path(L, 5), arg_path(L, 6), callback);
    return 0;
}

int workshop_action_subbed(lua_State* L) {
    push_text_list(L, workshop_subscribed_items());
    return 1;
}

int workshop_action_updating(lua_State* L) {
    lua_pushboolean(L, workshop_is_uploading());
    return 1;
}

int workshop_action_downloading(lua_State* L) {
    lua_pushboolean(L, workshop_is_downloading());
    return 1;
}

int workshop_action_on_install(lua_State* L) {
    // Without a function the hook becomes null as well as the global nil.
    workshop_set_install_hook(keep_function(L, 2, install_global) ? workshop_install_callback : nullptr);
    return 0;
}

int workshop_action_error(lua_State* L) {
    push_text(L, workshop_take_message());
    return 1;
}

// `run` returns the number of values it left on the Lua stack, which l_steamws hands on to Lua.
struct WorkshopAction {
    const char* word;
    int (*run)(lua_State* L);
};

constexpr WorkshopAction workshop_actions[] = {
    {"new", workshop_action_new},           {"update", workshop_action_update},
    {"subbed", workshop_action_subbed},     {"updating", workshop_action_updating},
    {"downloading", workshop_action_downloading}, {"on_install", workshop_action_on_install},
    {"error", workshop_action_error},
};

}  // namespace

int l_steamws(lua_State* L) {
    const std::string word = arg_string(L, 1);
    for (const WorkshopAction& action : workshop_actions)
        if (word == action.word) return action.run(L);
    return 0;
}

// The id travels as text because a Lua number held as a double is exact only up to 2^53, less than
// 64 bits can need.
void workshop_new_callback(uint64_t item_id) { call_reserved_global(new_item_global, {std::to_string(item_id)}); }

void workshop_install_callback() { call_reserved_global(install_global, {}); }
