// Lua binding of steam(action, ...): the connection, the overlay, the
// player's name, Steam's clock, achievements and statistics. Without an
// argument it tells whether the connection is up.
#include "online/steam_lua.h"

#include <string>

#include "core/log.h"
#include "lua/args.h"
#include "online/steam.h"
#include "online/steam_stats.h"

namespace {

// Dispatches one Lua call by its first argument: l_steam finds the word in a table and runs the
// matching function with the second argument already read as text, which serves as an achievement,
// a statistic or a page address. Functions that need more read it from the Lua stack, and each
// returns the count of values it pushed. Nothing is stored here: the connection state belongs to
// the Steam modules, whose neutral values reach the script while there is no connection.
struct SteamAction {
    const char* word;
    int (*run)(lua_State* L, const std::string& name);
};

int steam_action_init(lua_State* L, const std::string&) {
    // The id is truncated to 64 bits, of which the low 32 are kept.
    const uint32_t app_id = arg_count(L) < 2 ? 0 : uint32_t(uint64_t(arg_trunc64(L, 2)));
    // Without an id the connection is attempted with 0; the script learns the outcome as true or
    // false.
    lua_pushboolean(L, steam_init(app_id));
    return 1;
}

int steam_action_time(lua_State* L, const std::string&) {
    // Pushed as a number because a double holds every unsigned 32-bit value exactly; 0 is what
    // arrives without a connection.
    lua_pushnumber(L, steam_server_time());
    return 1;
}

int steam_action_username(lua_State* L, const std::string&) {
    push_text(L, steam_persona_name());
    return 1;
}

// A value without a text (neither string nor number) names no page: nothing opens.
int steam_action_url(lua_State*, const std::string& address) {
    if (!address.empty()) steam_open_web_page(address.c_str());
    return 0;
}

int steam_action_set_achievement(lua_State*, const std::string& name) {
    steam_set_achievement(name.c_str());
    return 0;
}

int steam_action_clear_achievement(lua_State*, const std::string& name) {
    steam_clear_achievement(name.c_str());
    return 0;
}

int steam_action_get_achievement(lua_State* L, const std::string& name) {
    lua_pushboolean(L, steam_get_achievement(name.c_str()));
    return 1;
}

int steam_action_set_stat_int(lua_State* L, const std::string& name) {
    steam_set_stat_int(name.c_str(), arg_trunc32(L, 3));
    return 0;
}

int steam_action_set_stat_float(lua_State* L, const std::string& name) {
    // The statistic is single precision, so Lua's double is narrowed here: 0.1 becomes about
    // 0.100000001.
    steam_set_stat_float(name.c_str(), float(arg_number(L, 3)));
    return 0;
}

int steam_action_get_stat_int(lua_State* L, const std::string& name) {
    // A 0 may be the real value, a failed read or a missing connection; the result alone does not
    // tell which.
    lua_pushinteger(L, steam_get_stat_int(name.c_str()));
    return 1;
}

int steam_action_get_stat_float(lua_State* L, const std::string& name) {
    lua_pushnumber(L, steam_get_stat_float(name.c_str()));
    return 1;
}

constexpr SteamAction steam_actions[] = {
    {"init", steam_action_init},
    {"time", steam_action_time},
    {"username", steam_action_username},
    {"url", steam_action_url},
    {"set_achievement", steam_action_set_achievement},
    {"clear_achievement", steam_action_clear_achievement},
    {"get_achievement", steam_action_get_achievement},
    {"set_stat_int", steam_action_set_stat_int},
    {"set_stat_float", steam_action_set_stat_float},
    {"get_stat_int", steam_action_get_stat_int},
    {"get_stat_float", steam_action_get_stat_float},
};

}  // namespace

int l_steam(lua_State* L) {
    if (arg_count(L) == 0) {
        lua_pushboolean(L, steam_is_initialized());
        return 1;
    }
    const std::string word = arg_string(L, 1);
    // The match is exact and case-sensitive: "Init" finds no row and ends in the warning below.
    for (const SteamAction& action : steam_actions)
        if (word == action.word) return action.run(L, arg_string(L, 2));
    log_warning("'" + word + "' is not a known steam API action.");
    return 0;
}
