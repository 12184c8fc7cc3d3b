/*
 * Gives Lua scripts the battery state, the preferred locale, a config call and the URL opener,
 * with empty strings handed over as nil.
 */
#include "core/system_lua.h"

#include "core/system.h"
#include "lua/args.h"

namespace {

void push_text_or_nil(lua_State* L, const std::string& text) {
    if (text.empty()) lua_pushnil(L);
    else lua_pushstring(L, text.c_str());
}

}  // namespace

int l_sysbat(lua_State* L) {
    bool on_battery = false;
    // A script receives this -1 if battery_info leaves the value unwritten.
    int32_t seconds = -1;
    const int32_t percent = battery_info(&on_battery, &seconds);
    lua_pushinteger(L, percent);
    lua_pushboolean(L, on_battery);
    lua_pushinteger(L, seconds);
    return 3;
}

int l_syslang(lua_State* L) {
    std::string language;
    std::string country;
    preferred_locale(&language, &country);
    push_text_or_nil(L, language);
    push_text_or_nil(L, country);
    return 2;
}

int l_config(lua_State* L) {
    // The argument count picks the form: one argument reads and returns a value, two or more pass
    // the second on and return nothing.
    if (arg_count(L) < 2) {
        push_text_or_nil(L, config_unavailable(arg_string(L, 1)));
        return 1;
    }
    config_unavailable(arg_string(L, 1), arg_string(L, 2));
    return 0;
}

int l_url(lua_State* L) {
    open_url(arg_string(L, 1));
    return 0;
}
